#pragma once
// One database transaction held by a scope: it begins on construction,
// commits only when Commit() is called and rolls back on every other way out
// of the scope (an exception, an early return). Every multi-statement write
// of an order (staging a row with its lines, converting it) goes through one.

#include <QSqlDatabase>

namespace norvik {

class TTransacao {
 public:
  // Begins a transaction on db; raises Erro when the connection refuses.
  explicit TTransacao(QSqlDatabase db);
  ~TTransacao();
  TTransacao(const TTransacao&) = delete;
  TTransacao& operator=(const TTransacao&) = delete;

  // Commits; raises Erro (after rolling back) when the commit fails.
  void Commit();
  bool Ativa() const { return ativa_; }

 private:
  QSqlDatabase db_;
  bool ativa_ = false;
};

}  // namespace norvik
