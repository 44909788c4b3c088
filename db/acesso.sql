/*
  Development schema of the access database, which holds the scrambled path
  of the ERP database (first row of BD_PRINCIPAL).

  Load it into an empty Firebird 3 database, after CREATE DATABASE or
  CONNECT, e.g.
    CREATE DATABASE '/tmp/acesso.fdb' DEFAULT CHARACTER SET WIN1252;
    INPUT 'db/acesso.sql';

  SENHA holds bytes, NUL bytes included: the monitor reads it with
    select replace(senha,ASCII_CHAR(0),'\zero') as senha from bd_principal
  and turns each "\zero" back into a NUL byte before descrambling.
  The scrambled values are shorter than 256 bytes. A binary blob keeps any
  byte: a text column would be transliterated by the connection's character
  set, and some scrambled bytes have no character.

  No row is inserted: without a row the monitor takes the ERP database path
  from its configuration file. A row is written with a binary literal, e.g.
    INSERT INTO BD_PRINCIPAL (SENHA) VALUES (x'41004243');
*/

CREATE TABLE BD_PRINCIPAL (
  SENHA  BLOB SUB_TYPE 0
);

COMMIT;
