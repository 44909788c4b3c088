/*
  Development schema of the access database, which holds the scrambled path
  of the ERP database (first row of BD_PRINCIPAL).

  Load it into an empty Firebird 3 database, after CREATE DATABASE or
  CONNECT, e.g.
    CREATE DATABASE '/tmp/acesso.fdb' DEFAULT CHARACTER SET WIN1252;
    INPUT 'db/acesso.sql';

  SENHA holds bytes, NUL bytes included: the monitor reads it with
    select cast(replace(senha,ASCII_CHAR(0),'\zero') as blob sub_type binary)
      as senha from bd_principal
  and turns each "\zero" back into a NUL byte before descrambling.
  The scrambled values are shorter than 256 bytes. The cast to a binary blob
  hands over the stored bytes as they are, whatever the column's type: a
  binary blob as here, or a text column in NONE, OCTETS or WIN1252, is read
  alike and nothing is transliterated.

  No row is inserted: without a row the monitor takes the ERP database path
  from its configuration file. A row is written with a binary literal, e.g.
    INSERT INTO BD_PRINCIPAL (SENHA) VALUES (x'41004243');
*/

CREATE TABLE BD_PRINCIPAL (
  SENHA  BLOB SUB_TYPE 0
);

COMMIT;
