/*
 * Holds one search's rows in linhas_ and grows them a page at a time. Pesquisar resets the model
 * and calls PedirPagina, which hands the statement to the reader; Receber then appends the answer
 * on the main thread. geracao_ tags each request, so a page of an earlier or closed search is
 * dropped. canFetchMore lets the view ask for more only after a search, while no page is being
 * read and before the search is complete.
 */
#include "app/modelo_log.h"

#include <QDateTime>

#include "app/leitor_log.h"

namespace norvik {
namespace {
const char* const kTitulos[colTotal] = {"Data",     "Perfil",        "Tipo",
                                        "Operação", "Identificador", "Mensagem"};
// A grid cell shows one line; the whole text is in the tooltip and the
// detail pane.
constexpr int kTamanhoCelula = 300;

// Cuts the text to 300 characters and turns line breaks into spaces. The ellipsis is added only
// when text was cut: 350 characters give the first 300 plus "…".
QString UmaLinha(const QString& texto) {
  QString linha = texto.left(kTamanhoCelula);
  linha.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return texto.size() > kTamanhoCelula ? linha + QStringLiteral("…") : linha;
}
}  // namespace

TModeloLog::TModeloLog(const QString& caminho, std::function<QString(int)> descricaoPerfil,
                       QObject* parent)
    : QAbstractTableModel(parent),
      leitor_(std::make_unique<TLeitorLog>(caminho)),
      descricaoPerfil_(std::move(descricaoPerfil)) {}

// The reader stops first: no page arrives for a model that is gone.
TModeloLog::~TModeloLog() {
  leitor_.reset();
}

QString TModeloLog::DataLocal(const QString& utc) {
  // Whole seconds; newer entries carry milliseconds after them.
  const QDateTime lido =
      QDateTime::fromString(utc.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // Text not in the stored form is shown as stored.
  if (!lido.isValid()) return utc;
  return QDateTime(lido.date(), lido.time(), Qt::UTC)
      .toLocalTime()
      .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString TModeloLog::DescricaoPerfil(int perfil) const {
  auto it = descricoes_.find(perfil);
  // The cache fills on first use even from const data calls, hence mutable. A missing callback
  // caches an empty description.
  if (it == descricoes_.end())
    it = descricoes_.emplace(perfil, descricaoPerfil_ ? descricaoPerfil_(perfil) : QString()).first;
  return it->second;
}

void TModeloLog::Fechar() {
  // Bumped before the reset, so an answer still in flight carries an older generation and Receber
  // ignores it.
  ++geracao_;
  beginResetModel();
  linhas_.clear();
  descricoes_.clear();
  pesquisado_ = false;
  lendo_ = false;
  completo_ = false;
  endResetModel();
}

void TModeloLog::Pesquisar(const TFiltroLog& filtro) {
  Fechar();
  filtro_ = filtro;
  pesquisado_ = true;
  PedirPagina();
}

void TModeloLog::PedirPagina() {
  lendo_ = true;
  const int geracao = geracao_;
  // With no rows held yet, the statement builder gets null instead of a last row.
  const TLinhaLog* ultima = linhas_.empty() ? nullptr : &linhas_.back();
  leitor_->Ler(MontarConsultaLog(filtro_, ordem_, ultima, kTamanhoPagina), this,
               [this, geracao](TPaginaLog pagina) {
                 Receber(geracao, std::move(pagina.Linhas), pagina.Erro);
               });
}

void TModeloLog::Receber(int geracao, std::vector<TLinhaLog> linhas, const QString& erro) {
  if (geracao != geracao_) return;  // a page of an earlier search
  lendo_ = false;
  if (!erro.isEmpty()) {
    completo_ = true;  // asking again would fail again: a new search retries
    emit ErroLeitura(erro);
    emit PaginaLida();
    return;
  }
  // A page shorter than 200 rows marks the search complete. A search of exactly 200 entries
  // therefore asks once more and receives an empty page.
  completo_ = static_cast<int>(linhas.size()) < kTamanhoPagina;
  if (!linhas.empty()) {
    const int primeira = rowCount();
    beginInsertRows({}, primeira, primeira + static_cast<int>(linhas.size()) - 1);
    for (TLinhaLog& linha : linhas) linhas_.push_back(std::move(linha));
    endInsertRows();
  }
  emit PaginaLida();
}

int TModeloLog::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int TModeloLog::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : colTotal;
}

QVariant TModeloLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TLinhaLog& linha = Linha(index.row());
  // Entries of type "E" get the error colour in every column.
  if (role == Qt::BackgroundRole)
    return linha.Tipo == QLatin1String("E") ? QVariant(kCorErro) : QVariant();
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case colData:
      return DataLocal(linha.Data);
    case colPerfil:
      return DescricaoPerfil(linha.Perfil);
    case colTipo:
      return linha.Tipo;
    case colOperacao:
      return linha.Operacao;
    case colIdentificador:
      // The display shows one cut line, and the tooltip shows the whole text.
      return role == Qt::DisplayRole ? UmaLinha(linha.Identificador) : linha.Identificador;
    case colMensagem:
      return role == Qt::DisplayRole ? UmaLinha(linha.Mensagem) : linha.Mensagem;
  }
  return {};
}

QVariant TModeloLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= colTotal)
    return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromUtf8(kTitulos[section]);
}

bool TModeloLog::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && pesquisado_ && !lendo_ && !completo_;
}

void TModeloLog::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) PedirPagina();
}

void TModeloLog::sort(int column, Qt::SortOrder order) {
  const TOrdemLog nova{column, order == Qt::DescendingOrder};
  // A call with the order already held does nothing. A new order reruns the search only if one was
  // made.
  if (nova.Coluna == ordem_.Coluna && nova.Decrescente == ordem_.Decrescente) return;
  ordem_ = nova;
  if (pesquisado_) Pesquisar(filtro_);
}

}  // namespace norvik
