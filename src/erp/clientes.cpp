/*
 * Finds, registers and updates ERP customers for marketplace buyers. Every path first reduces the
 * tax number with FiltrarDocumento and raises on an empty result, so no order is linked to an
 * empty document. Registration inserts the customer with a generator-drawn code taken back through
 * RETURNING. GravarNovoCliente also writes a delivery address row. InserirCliente instead writes
 * one audit entry. AtualizarCliente compares the stored row with the received values and writes
 * and audits only the columns that differ.
 */
#include "erp/clientes.h"

#include <QSqlRecord>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "erp/auditoria.h"

namespace norvik {

namespace {

// Raised by DocumentoObrigatorio and DocumentoCliente; its text tells the user the order stays
// pending.
const QString kSemDocumento =
    QStringLiteral("Comprador sem CPF/CNPJ: o pedido não foi convertido e continua pendente.");

// The code comes from the COD_CLIENTE generator inside the statement and is returned by RETURNING
// COD_CL.
const QString kInserirCliente = QStringLiteral(
    "INSERT INTO CLIENTE(COD_CL, NOME_CL, CGC_CL, FONE_CL, RUA_CL, ENDER_NUMERO_CL, "
    "ENDER_COMPL_CL, BAIRRO_CL, CIDADE_CL, CODMUNICIPIO_CL, CEP_CL, UF_CL, PAIS_CL, DTCADAST_CL, "
    "EMAIL_CL, BLOQ_CL, USUARIO_CADASTRO_CL,CONSUMIDOR_FINAL_CL, IND_INSCEST_CL)\n"
    "VALUES (GEN_ID(COD_CLIENTE, 1), :NOME, :CNPJ, :FONE, :RUA, :NUMERO,:COMPLEMENTO,:BAIRRO, "
    ":CIDADE, :CODMUNICIPIO, :CEP,:UF,'030',CURRENT_TIMESTAMP, :EMAIL,'C',:DIGITADO,'S','9')\n"
    "RETURNING COD_CL");

// Address values cut and in upper case, as both registrations and the update
// write them.
QString Cortar(const QString& valor, int tamanho) {
  return valor.left(tamanho).toUpper();
}
// Accents are stripped before the cut, so the 30 characters are counted on the unaccented text.
QString CidadeErp(const QString& cidade) {
  return StripAccents(cidade).left(30).toUpper();
}

QString DocumentoObrigatorio(const QString& pCNPJ) {
  // For example "123.456.789-09" becomes "12345678909"; "***" becomes empty and raises.
  const QString documento = FiltrarDocumento(pCNPJ);
  if (documento.isEmpty()) throw Erro(kSemDocumento);
  return documento;
}

// A text column or lookup result; empty (never null) when absent.
QString Texto(const QVariant& valor) {
  // A missing value (an invalid QVariant from Valor) also reads as empty.
  return valor.isNull() ? QStringLiteral("") : valor.toString();
}

// Runs the customer insert and returns the code the insert itself drew.
int InserirLinhaCliente(TComandosErp& pComandos, SqlBinds valores) {
  QSqlQuery& query = pComandos.Exec(kInserirCliente, valores);
  // No returned row reads as 0 and raises below.
  const int codigo = query.next() ? query.value(0).toInt() : 0;
  // Finished before a possible raise, so the cached insert statement is closed whether the code
  // came back or not.
  query.finish();
  if (codigo <= 0) throw Erro(QStringLiteral("Ocorreu um erro ao gravar cliente."));
  return codigo;
}

}  // namespace

QString FiltrarDocumento(const QString& pCNPJ) {
  // Characters are kept in order; for example ChaveComprador("TK", "555") gives "TK555", which
  // filters to "555".
  static const QString kPermitidos = QStringLiteral("MLSH0123456789");
  QString documento;
  for (const QChar c : pCNPJ)
    if (kPermitidos.contains(c)) documento += c;
  return documento;
}

QString ChaveComprador(const QString& pPrefixo, const QString& pIdComprador) {
  return pIdComprador.isEmpty() ? QString() : pPrefixo + pIdComprador;
}

QString DocumentoOuChave(const QString& pCNPJ, const QString& pChaveComprador) {
  // The document is returned unfiltered when it is kept; for example "***.456" or "" gives the
  // buyer key.
  return pCNPJ.contains('*') || FiltrarDocumento(pCNPJ).isEmpty() ? pChaveComprador : pCNPJ;
}

QString DocumentoCliente(const QString& pCNPJ, const QString& pChaveComprador) {
  QString documento = FiltrarDocumento(pCNPJ);
  // The buyer key is filtered too, so "SH998" stays "SH998" while "TK555" becomes "555".
  if (documento.isEmpty()) documento = FiltrarDocumento(pChaveComprador);
  if (documento.isEmpty()) throw Erro(kSemDocumento);
  return documento;
}

int VerificaCliente(TComandosErp& pComandos, const QString& pCNPJ) {
  const QVariant codigo =
      pComandos.Valor(QStringLiteral("SELECT COD_CL FROM CLIENTE C WHERE C.CGC_CL = :CNPJ"),
                      {{":CNPJ", DocumentoObrigatorio(pCNPJ)}});
  // Valor gives an invalid value when no customer matches, which reads as 0; with several matches
  // the first row returned is used.
  return codigo.isValid() ? codigo.toInt() : 0;
}

QString BuscarCodigoMunicipio(TComandosErp& pComandos, const QString& Cidade, const QString& UF) {
  // Only CODIGO_MU, the first column of the first row, is returned. The name is bound to LIKE
  // without added wildcards, so it must match the stored name unless it carries its own pattern
  // characters.
  return Texto(pComandos.Valor(QStringLiteral("SELECT M.CODIGO_MU, M.NOME_MU, U.UF_UF FROM "
                                              "MUNICIPIOS_IBGE M\n"
                                              "INNER JOIN UFS U ON U.COD_UF_IBGE_UF = M.COD_UF_MU\n"
                                              "WHERE M.NOME_MU LIKE :NOME\n"
                                              "AND U.UF_UF = :UF"),
                               {{":NOME", Cidade}, {":UF", UF}}));
}

QString BuscaCodigoUF(TComandosErp& pComandos, const QString& NomeUF) {
  // The accent-free, upper-case name is matched anywhere in DESC_UF, so "São Paulo" is searched as
  // "SAO PAULO"; the first row found wins.
  return Texto(pComandos.Valor(QStringLiteral("SELECT FIRST 1 U.UF_UF FROM UFS U\n"
                                              "WHERE U.desc_uf LIKE '%'||:NOME_UF||'%'"),
                               {{":NOME_UF", StripAccents(NomeUF).toUpper().trimmed()}}));
}

QString getSiglaUF(TComandosErp& pComandos, const QString& UF) {
  // Exact match of the accent-free, upper-case name; empty when none.
  return Texto(pComandos.Valor(QStringLiteral("SELECT UF_UF FROM UFS WHERE DESC_UF = :UF"),
                               {{":UF", StripAccents(UF).toUpper()}}));
}

int GravarNovoCliente(TComandosErp& pComandos, const TDadosCliente& DadosCliente,
                      const TDadosCliente* Entrega) {
  // Raises before any insert when the filtered document is empty.
  const QString documento = DocumentoObrigatorio(DadosCliente.CpfCnpj);
  // The address values as both rows write them: cut, in upper case, with the
  // municipality looked up when none is given.
  struct TEndereco {
    QString Rua, Numero, Complemento, Bairro, Cidade, Municipio;
  };
  const auto endereco = [&pComandos](const TDadosCliente& d) {
    TEndereco e{Cortar(d.Rua, 40),    Cortar(d.Numero, 10), Cortar(d.Complemento, 60),
                Cortar(d.Bairro, 20), CidadeErp(d.Cidade),  d.CodMunicipio};
    // The municipality is looked up with the city as received.
    if (e.Municipio.isEmpty()) e.Municipio = BuscarCodigoMunicipio(pComandos, d.Cidade, d.UF);
    return e;
  };
  const TEndereco cadastro = endereco(DadosCliente);
  // The name is upper-cased without a cut, Digitado is written as given, and no audit entry is
  // written.
  const int codigo = InserirLinhaCliente(pComandos, {{":NOME", DadosCliente.Nome.toUpper()},
                                                     {":CNPJ", documento},
                                                     {":FONE", DadosCliente.Fone},
                                                     {":RUA", cadastro.Rua},
                                                     {":NUMERO", cadastro.Numero},
                                                     {":COMPLEMENTO", cadastro.Complemento},
                                                     {":BAIRRO", cadastro.Bairro},
                                                     {":CIDADE", cadastro.Cidade},
                                                     {":CODMUNICIPIO", cadastro.Municipio},
                                                     {":CEP", DadosCliente.Cep},
                                                     {":UF", DadosCliente.UF},
                                                     {":EMAIL", DadosCliente.Email},
                                                     {":DIGITADO", DadosCliente.Digitado}});
  const TDadosCliente& destino = Entrega ? *Entrega : DadosCliente;
  // Without Entrega the delivery row reuses the registration values, so the municipality lookup is
  // not repeated.
  const TEndereco entrega = Entrega ? endereco(*Entrega) : cadastro;
  pComandos.Exec(
      QStringLiteral("INSERT INTO ENDERCLI (CODCLI_EN, TIPO_EN, RUA_EN, BAIRRO_EN, CIDADE_EN, "
                     "CEP_EN, UF_EN, PAIS_EN, NUMERO_EN, COMPL_EN, CODMUNICIPIO_EN)\n"
                     "VALUES (:CLIENTE, :TIPO, :RUA, :BAIRRO, :CIDADE, :CEP, :UF, '030', :NUMERO, "
                     ":COMPL, :CODMUNICIPIO)"),
      {{":CLIENTE", codigo},
       {":TIPO", QStringLiteral("02")},
       {":RUA", entrega.Rua},
       {":BAIRRO", entrega.Bairro},
       {":CIDADE", entrega.Cidade},
       {":CEP", destino.Cep},
       {":UF", destino.UF},
       {":NUMERO", entrega.Numero},
       {":COMPL", entrega.Complemento},
       {":CODMUNICIPIO", entrega.Municipio}});
  return codigo;
}

int InserirCliente(TComandosErp& pComandos, const TDadosCliente& DadosCliente) {
  const QString documento = DocumentoObrigatorio(DadosCliente.CpfCnpj);
  const QString cidade = CidadeErp(DadosCliente.Cidade);
  const QString uf = DadosCliente.UF.toUpper();
  // Unlike GravarNovoCliente, the name is cut to 60 characters and the municipality is always
  // looked up, using the already reduced city and the upper-case state.
  const int codigo = InserirLinhaCliente(
      pComandos, {{":NOME", Cortar(DadosCliente.Nome, 60)},
                  {":CNPJ", documento},
                  {":FONE", DadosCliente.Fone},
                  {":RUA", Cortar(DadosCliente.Rua, 40)},
                  {":NUMERO", Cortar(DadosCliente.Numero, 10)},
                  {":COMPLEMENTO", Cortar(DadosCliente.Complemento, 60)},
                  {":BAIRRO", Cortar(DadosCliente.Bairro, 20)},
                  {":CIDADE", cidade},
                  {":CODMUNICIPIO", BuscarCodigoMunicipio(pComandos, cidade, uf)},
                  {":CEP", DadosCliente.Cep},
                  {":UF", uf},
                  {":EMAIL", DadosCliente.Email},
                  {":DIGITADO", DadosCliente.Digitado.toUpper()}});
  // One entry for the whole insert, keyed by the new code.
  Auditar(pComandos, QString::number(codigo), QStringLiteral("CLIENTE"), QStringLiteral("INSERIDO"),
          QStringLiteral("INSERIDO"), QStringLiteral("INSERIDO - ") + DadosCliente.Digitado);
  return codigo;
}

bool AtualizarCliente(TComandosErp& pComandos, int pId, const TDadosCliente& DadosCliente) {
  QSqlQuery& atual = pComandos.Exec(
      QStringLiteral(
          "SELECT COD_CL, NOME_CL, CGC_CL, FONE_CL, RUA_CL, ENDER_NUMERO_CL, ENDER_COMPL_CL, "
          "BAIRRO_CL, CIDADE_CL,\n"
          "       CODMUNICIPIO_CL, CEP_CL, UF_CL, PAIS_CL, DTCADAST_CL, EMAIL_CL, BLOQ_CL, "
          "USUARIO_CADASTRO_CL,\n"
          "       CONSUMIDOR_FINAL_CL, IND_INSCEST_CL\n"
          "FROM CLIENTE\n"
          "WHERE COD_CL = :CODIGO"),
      {{":CODIGO", pId}});
  // An unknown code raises, so nothing is compared or written.
  if (!atual.next()) throw Erro(QStringLiteral("Cliente %1 não encontrado.").arg(pId));
  // The record is copied before finish because the cached select is reused the next time the same
  // text runs.
  const QSqlRecord gravado = atual.record();
  atual.finish();
  auto antigo = [&gravado](const char* coluna) { return Texto(gravado.value(coluna)); };

  struct Mudanca {
    QString coluna, novo, antigo;
  };
  std::vector<Mudanca> mudancas;
  // Compared as the column would store it (reduced to Windows-1252), so a
  // character the ERP cannot hold is no change on every order; `sempre`
  // columns are compared even when the new value is empty.
  auto comparar = [&](const char* coluna, const QString& recebido, bool sempre) {
    // An empty received value keeps the stored one, except in `sempre` columns.
    if (!sempre && recebido.isEmpty()) return false;
    const QString novo = ReduzirWin1252(recebido);
    if (novo == antigo(coluna)) return false;
    mudancas.push_back({QString::fromLatin1(coluna), novo, antigo(coluna)});
    return true;
  };
  comparar("NOME_CL", Cortar(DadosCliente.Nome, 60), false);
  comparar("FONE_CL", DadosCliente.Fone, false);
  comparar("RUA_CL", Cortar(DadosCliente.Rua, 40), false);
  comparar("ENDER_NUMERO_CL", Cortar(DadosCliente.Numero, 10), false);
  // The complement is always compared, so an empty received complement clears a stored one.
  comparar("ENDER_COMPL_CL", Cortar(DadosCliente.Complemento, 60), true);
  comparar("BAIRRO_CL", Cortar(DadosCliente.Bairro, 20), false);
  const QString cidadeNova = CidadeErp(DadosCliente.Cidade);
  comparar("CIDADE_CL", cidadeNova, false);
  // The municipality follows the city and state in effect after the update.
  const QString cidade = cidadeNova.isEmpty() ? antigo("CIDADE_CL") : cidadeNova;
  const QString ufNova = DadosCliente.UF.toUpper();
  const QString uf = ufNova.isEmpty() ? antigo("UF_CL") : ufNova;
  comparar("UF_CL", ufNova, false);
  // Compared even when the lookup finds nothing, so a municipality that is not found clears the
  // stored code.
  comparar("CODMUNICIPIO_CL", BuscarCodigoMunicipio(pComandos, cidade, uf), true);
  comparar("CEP_CL", DadosCliente.Cep, false);
  comparar("EMAIL_CL", DadosCliente.Email, false);
  // When nothing differs, no UPDATE and no audit entry are written.
  if (mudancas.empty()) return false;

  QString sql = QStringLiteral("UPDATE CLIENTE SET ");
  SqlBindList valores;
  // Column names come only from the fixed literals passed to comparar; values are bound.
  for (size_t i = 0; i < mudancas.size(); ++i) {
    sql += (i ? QStringLiteral(", ") : QString()) + " " + mudancas[i].coluna +
           " = :" + mudancas[i].coluna;
    valores.emplace_back(":" + mudancas[i].coluna, mudancas[i].novo);
  }
  sql += QStringLiteral(" WHERE COD_CL = :CODIGO");
  valores.emplace_back(QStringLiteral(":CODIGO"), pId);
  pComandos.Exec(sql, valores);
  // One audit entry for each changed column, carrying its old and new value.
  for (const Mudanca& m : mudancas)
    Auditar(pComandos, QString::number(pId), QStringLiteral("CLIENTE"), m.novo, m.antigo, m.coluna);
  return true;
}

}  // namespace norvik
