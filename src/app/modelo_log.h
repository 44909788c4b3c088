#pragma once
// The log browser's rows: the entries of one search, fetched a page at a
// time as the grid scrolls, each page read off the main thread. The view
// asks for more near the end of what it holds; until a page arrives the
// model holds what it has and the window stays responsive. Main thread only.

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "log/consulta_log.h"

namespace norvik {

class TLeitorLog;

class TModeloLog : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kTamanhoPagina = 200;
  static inline const QColor kCorErro = QColor(251, 197, 187);

  // caminho: the store's file; descricaoPerfil: the description shown for a
  // profile id, asked once per profile and search.
  TModeloLog(const QString& caminho, std::function<QString(int)> descricaoPerfil,
             QObject* parent = nullptr);
  ~TModeloLog() override;

  // Empties the rows and asks for the first page of the filter, in the
  // current order.
  void Pesquisar(const TFiltroLog& filtro);
  // Empties the rows; a page still being read is dropped when it arrives.
  void Fechar();

  const TFiltroLog& Filtro() const { return filtro_; }
  const TOrdemLog& Ordem() const { return ordem_; }
  // A page is being read.
  bool Lendo() const { return lendo_; }
  // Every entry of the search is held.
  bool Completo() const { return completo_; }
  const TLinhaLog& Linha(int row) const { return linhas_[static_cast<size_t>(row)]; }
  QString DescricaoPerfil(int perfil) const;
  // The time as the user reads it: local, "dd/MM/yyyy HH:mm:ss".
  static QString DataLocal(const QString& utc);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // A click on a column's header: the search again in that order.
  void sort(int column, Qt::SortOrder order) override;

 signals:
  // After each page arrived (rows appended, or none).
  void PaginaLida();
  // A page could not be read: the store's error text.
  void ErroLeitura(const QString& mensagem);

 private:
  void PedirPagina();
  void Receber(int geracao, std::vector<TLinhaLog> linhas, const QString& erro);

  std::unique_ptr<TLeitorLog> leitor_;
  std::function<QString(int)> descricaoPerfil_;
  mutable std::map<int, QString> descricoes_;
  TFiltroLog filtro_;
  TOrdemLog ordem_;
  std::vector<TLinhaLog> linhas_;
  int geracao_ = 0;  // which search a page belongs to
  bool pesquisado_ = false;
  bool lendo_ = false;
  bool completo_ = false;
};

}  // namespace norvik
