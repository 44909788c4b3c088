/*
 * Builds the SQL text and named binds for one page of the log table from a filter, a sort order
 * and the last row of the previous page (keyset paging), and reads a result row back into a
 * TLinhaLog. It also holds the fixed groups of operation names used to filter by operation.
 * LerLinhaLog reads by position, so its indexes must follow the column order of
 * MontarConsultaLog's SELECT.
 */
#include "log/consulta_log.h"

#include <QDateTime>
#include <QSqlQuery>

#include "log/log_store.h"

namespace norvik {
namespace {
// "*" as profile or type means no condition on that column.
const QString kTodos = QStringLiteral("*");

// Indexed by the col* constants, so its order must follow theirs.
const char* const kCampos[colTotal] = {"data",     "perfil",        "tipo",
                                       "operacao", "identificador", "mensagem"};

// colData, like any other unlisted value, falls to the date.
QVariant ValorDaColuna(const TLinhaLog& linha, int coluna) {
  switch (coluna) {
    case colPerfil:
      return linha.Perfil;
    case colTipo:
      return linha.Tipo;
    case colOperacao:
      return linha.Operacao;
    case colIdentificador:
      return linha.Identificador;
    case colMensagem:
      return linha.Mensagem;
    default:
      return linha.Data;
  }
}

// A text searched with LIKE: its own "%", "_" and "\" match themselves.
QString PadraoLike(const QString& texto) {
  // The backslash is escaped first so the ones added for "%" and "_" are not doubled; for example
  // "50%_a" becomes "%50\%\_a%".
  QString escapado = texto;
  escapado.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escapado.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  escapado.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return QLatin1Char('%') + escapado + QLatin1Char('%');
}
}  // namespace

TConsultaLog MontarConsultaLog(const TFiltroLog& filtro, const TOrdemLog& ordem,
                               const TLinhaLog* depois, int limite) {
  TConsultaLog consulta;
  consulta.Linhas << QStringLiteral(
      "SELECT id, perfil, operacao, identificador, tipo, data, mensagem FROM log ");
  bool primeira = true;
  // The first condition opens the WHERE; each later one is joined with AND.
  auto condicao = [&](const QString& texto) {
    consulta.Linhas << (primeira ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + texto;
    primeira = false;
  };
  auto bind = [&consulta](const QString& nome, const QVariant& valor) {
    consulta.Binds.emplace_back(nome, valor);
  };

  if (filtro.Perfil != kTodos) {
    bool numero = false;
    // A numeric profile is bound as a number, anything else as text.
    const qlonglong id = filtro.Perfil.toLongLong(&numero);
    condicao(QStringLiteral(" perfil = :perfil"));
    bind(QStringLiteral(":perfil"), numero ? QVariant(id) : QVariant(filtro.Perfil));
  }
  if (filtro.Tipo != kTodos) {
    condicao(QStringLiteral(" tipo = :tipo"));
    bind(QStringLiteral(":tipo"), filtro.Tipo);
  }
  if (!filtro.Operacoes.isEmpty()) {
    QStringList nomes;
    for (int i = 0; i < filtro.Operacoes.size(); ++i) {
      // One placeholder per operation, for example ":operacao0,:operacao1" for two operations.
      nomes << QStringLiteral(":operacao%1").arg(i);
      bind(nomes.back(), filtro.Operacoes[i]);
    }
    condicao(QStringLiteral(" operacao IN (") + nomes.join(QLatin1Char(',')) + ')');
  }
  // startOfDay/endOfDay give the day's real first and last moments even when
  // a daylight-saving change skips local midnight.
  if (filtro.DataIni) {
    condicao(QStringLiteral(" data >= :inicio"));
    bind(QStringLiteral(":inicio"), LogStoreTime(filtro.DataIni->startOfDay()));
  }
  if (filtro.DataFim) {
    condicao(QStringLiteral(" data <= :fim"));
    bind(QStringLiteral(":fim"), LogStoreTime(filtro.DataFim->endOfDay()));
  }
  if (!filtro.Texto.isEmpty()) {
    // Each placeholder once: the driver binds a repeated name only once.
    condicao(QStringLiteral(
        " (identificador LIKE :texto1 ESCAPE '\\' OR mensagem LIKE :texto2 ESCAPE '\\')"));
    bind(QStringLiteral(":texto1"), PadraoLike(filtro.Texto));
    bind(QStringLiteral(":texto2"), PadraoLike(filtro.Texto));
  }

  // A column out of range sorts by date.
  const int coluna = ordem.Coluna >= 0 && ordem.Coluna < colTotal ? ordem.Coluna : colData;
  const QString campo = QString::fromLatin1(kCampos[coluna]);
  const QString menor = ordem.Decrescente ? QStringLiteral("<") : QStringLiteral(">");
  // For example, descending by date this gives "data <= :depois1 AND (data < :depois2 OR id <
  // :depoisid)": rows past the last one shown, with ties on the column broken by id.
  if (depois) {
    // Written so the column's index bounds the walk: deep pages cost what
    // the first one costs.
    condicao(QStringLiteral(" %1 %2= :depois1 AND (%1 %2 :depois2 OR id %2 :depoisid)")
                 .arg(campo, menor));
    bind(QStringLiteral(":depois1"), ValorDaColuna(*depois, coluna));
    bind(QStringLiteral(":depois2"), ValorDaColuna(*depois, coluna));
    bind(QStringLiteral(":depoisid"), depois->Id);
  }
  const QString sentido = ordem.Decrescente ? QStringLiteral("DESC") : QStringLiteral("ASC");
  // id sorts in the same direction as the column, matching the tie-break of the keyset condition.
  consulta.Linhas << QStringLiteral("ORDER BY %1 %2, id %2 ").arg(campo, sentido);
  // The limit is written into the text rather than bound.
  consulta.Linhas << QStringLiteral("LIMIT %1").arg(limite);
  return consulta;
}

// Perfil is read back as an int, even when it was filtered as text.
TLinhaLog LerLinhaLog(const QSqlQuery& q) {
  // The columns in the order of the statement's SELECT.
  TLinhaLog linha;
  linha.Id = q.value(0).toLongLong();
  linha.Perfil = q.value(1).toInt();
  linha.Operacao = q.value(2).toString();
  linha.Identificador = q.value(3).toString();
  linha.Tipo = q.value(4).toString();
  linha.Data = q.value(5).toString();
  linha.Mensagem = q.value(6).toString();
  return linha;
}

// Built once on the first call; the returned reference stays valid for the life of the program.
const std::vector<TGrupoOperacoes>& GruposOperacoes() {
  static const std::vector<TGrupoOperacoes> grupos{
      {QStringLiteral("Pedidos"), {"Importar Pedido", "Gravar Pedido"}},
      {QStringLiteral("NFe"), {"Enviar NFe", "Buscar Dados NFe"}},
      {QStringLiteral("Envio e etiquetas"), {"Agendar Envio", "Gerar Rastreio", "Atualizar Rastreio"}},
      {QStringLiteral("Estoque"), {"Atualizar Estoque"}},
      {QStringLiteral("Devoluções"), {"Atualizar Devoluções"}},
      {QStringLiteral("Token e HTTP"), {"Gerar Token", "HTTP Request", "Selecionar Perfil"}},
  };
  return grupos;
}

// Null for an unknown title; otherwise a pointer into the static list, which stays valid.
const TGrupoOperacoes* GrupoOperacoes(const QString& titulo) {
  for (const TGrupoOperacoes& grupo : GruposOperacoes())
    if (grupo.Titulo == titulo) return &grupo;
  return nullptr;
}

}  // namespace norvik
