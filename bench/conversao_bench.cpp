// One order's conversion on an embedded demo database (customer lookup and
// update check, sales order, stock allocation and output in balance mode,
// audit, the staged row's outcome; one transaction), one and five lines,
// against the very statements that conversion executed, replayed bare by a
// minimal loop (prepared once per transaction, values bound, rows fetched).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "banco_demo.h"
#include "reexecucao_sql.h"
#include "common/error.h"
#include "common/sql.h"
#include "erp/clientes.h"
#include "erp/pedido_venda.h"

using namespace norvik;

namespace {

QSqlDatabase& Banco() {
  static QTemporaryDir dir;
  static QSqlDatabase db = bench::CriarBancoDemo(dir.path(), "bench");
  return db;
}

// A new staged order of the Shopee demo profile.
int NovoPedidoEncenado() {
  static int proximo = 100000;
  const int id = ++proximo;
  ExecSql(Banco(),
          "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE) "
          "VALUES (:ID, 3, 3, :NUM)",
          {{":ID", id}, {":NUM", QStringLiteral("BENCH%1").arg(id)}});
  return id;
}

TPerfilPedido Perfil() {
  TPerfilPedido p;
  p.Perfil = 3;
  p.Grupo = p.FilialPedido = p.IdRepresPadrao = p.IdTranspPadrao = 1;
  p.IdTabPrecosPadrao = p.IdPrazoPadrao = 1;
  return p;
}

// Black sandals by their Shopee variations (no reservation left for them).
std::vector<TItemPedidoVenda> Itens(int linhas) {
  static const char* tamanhos[] = {"34", "35", "37", "38", "39"};
  std::vector<TItemPedidoVenda> itens;
  for (int i = 0; i < linhas; ++i) {
    TItemPedidoVenda item;
    item.IdItem = i + 1;
    item.CodVariacao = QStringLiteral("1800000000") + tamanhos[i];
    item.Qtde = 1;
    item.PrecoBruto = item.Preco = 89.9;
    item.PrecoLiquido = 79.9;
    itens.push_back(item);
  }
  return itens;
}

TCabecalhoPedidoVenda Cabecalho(int id) {
  TCabecalhoPedidoVenda c;
  c.IdEPedido = id;
  c.NumPedidoMarketplace = QStringLiteral("BENCH%1").arg(id);
  c.Emissao = QDateTime::currentDateTime();
  c.VrFrete = 12.5;
  c.Digitado = "SHOPEE";
  c.RotuloAuditoria = "INSERIDO - SHOPEE";
  return c;
}

// The demo buyer, found and compared with what the order carries.
int Cliente(TComandosErp& c) {
  TDadosCliente d;
  d.Nome = "JOANA D'AVILA CONCEICAO";
  d.Email = "joana.davila@exemplo.com.br";
  d.Cidade = QString::fromUtf8("São Paulo");
  d.UF = "SP";
  d.Complemento = "APTO 87";
  const int codigo = VerificaCliente(c, "529.982.247-25");
  AtualizarCliente(c, codigo, d);
  return codigo;
}

void BM_ConverterPedido(benchmark::State& state) {
  const auto itens = Itens(static_cast<int>(state.range(0)));
  int comandos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int id = NovoPedidoEncenado();
    state.ResumeTiming();
    TComandosErp c(Banco());
    ConverterPedido(c, Perfil(), Cabecalho(id), itens, Cliente);
    comandos = c.Executados();
  }
  state.counters["comandos_por_pedido"] = comandos;
}
BENCHMARK(BM_ConverterPedido)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_MesmosComandosSemLogica(benchmark::State& state) {
  // The statements of one real conversion, with the values to renew per order.
  bench::TConversaoGravada gravada;
  gravada.IdEPedido = NovoPedidoEncenado();
  {
    TRegistroSql registro(gravada.Comandos);
    TComandosErp gravador(Banco());
    gravada.NumPedido = ConverterPedido(gravador, Perfil(), Cabecalho(gravada.IdEPedido),
                                        Itens(static_cast<int>(state.range(0))), Cliente)
                            .NumPedido;
  }
  static int ordem = 0;  // numbers stay unique across repetitions
  for (auto _ : state) {
    state.PauseTiming();
    const int id = NovoPedidoEncenado();
    const QString numero = QStringLiteral("EB%1").arg(++ordem, 6, 10, QChar('0'));
    state.ResumeTiming();
    bench::Reexecutar(Banco(), gravada, id, numero);
  }
  state.counters["comandos_por_pedido"] = static_cast<double>(gravada.Comandos.size());
}
BENCHMARK(BM_MesmosComandosSemLogica)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace
