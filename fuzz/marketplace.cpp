// The engine of one marketplace (NORVIK_FUZZ_INTEGRADOR, built once per
// integrator) on the demo ERP database, running one step of a worker as the
// worker runs it, with every reply of the marketplace, the gateway and the
// token service taken from the input instead of the network: the engine's
// own readers, staging and conversion get what a counterpart may send.
//
// Input: the first byte chooses the step (kPassos, modulo their number); the
// rest are the replies, in the order the requests go out, each ended by the
// line "~~~". A reply that starts with three digits and a blank or a line end
// starts with its status line ("404", "429 30": a status and a Retry-After)
// and the body follows that line; any other reply is a 200 whose body is all
// of it; "!" alone is a transport failure. Once the replies run out, every
// request fails as if no reply came.
//
// Every input starts from the same state: the demo database (made once per
// process) written over one copy, a new engine on the demo's profile of the
// marketplace, a clock that stands still unless the engine waits.
//
// Seeds: with NORVIK_FUZZ_GRAVAR naming a folder and NORVIK_FUZZ_INI the
// settings that point at the simulator's demo marketplaces, each input's step
// runs against the simulator and its replies are written in this format as
// <folder>/<step> (scripts/fuzz_sementes.sh).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "banco_demo.h"
#include "common/dataset.h"
#include "common/error.h"
#include "common/sql.h"
#include "config/erp_connections.h"
#include "config/http_client.h"
#include "erp/devolucoes.h"
#include "harness.h"
#include "integration/integracao.h"
#include "integration/marketplace.h"
#include "platform/app_dir.h"
#include "platform/main_thread.h"
#include "support/relogio_manual.h"

using namespace norvik;

namespace {
constexpr int kIntegrador = NORVIK_FUZZ_INTEGRADOR;
constexpr int kPerfil = kIntegrador;  // the demo has one profile per marketplace, of its id
// The demo's staged order of the marketplace with an invoice (db/demo.sql),
// and the one the conversion step stages first: an order of the simulator's
// demo marketplace (sim/demo).
const QString kPedidoDemo = QStringLiteral("ID_PE BETWEEN 901 AND 904");
constexpr int kPedidoConversao = 950;
const char* const kNumeroConversao[] = {"", "Lojas-1721930011845", "2000004938271655",
                                        "240725KQ3M8T1F", "GSHBR7Y61K0Q5", "577086512123755871"};
// More requests than any step makes with the replies gone: a loop that never ends.
constexpr int kMaximoRequisicoes = 1000;

// The clock every input starts from; the demo profiles' checkpoints are a week before it.
const QDateTime kInicio(QDate(2026, 12, 12), QTime(12, 0));

const QByteArray kSettings =
    "[GATEWAY]\nHOST=gateway.invalid\n"
    "[MERCADOLIVRE]\nURL_API=https://mercadolivre.invalid\n"
    "[SKYHUB]\nURL_API=https://skyhub.invalid\nEMAIL=loja@exemplo.com.br\n"
    "[HTTP]\nREPETICOES_429=2\n";

// The replies of one input, handed out in order.
class Respostas {
 public:
  explicit Respostas(const QByteArray& texto) {
    if (texto.isEmpty()) return;
    qsizetype inicio = 0;
    while (inicio <= texto.size()) {
      const qsizetype fim = texto.indexOf(kSeparador, inicio);
      partes_ << texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
      if (fim < 0) break;
      inicio = fim + kSeparador.size();
    }
  }

  HttpResult Responder(const HttpRequest& request) {
    if (++pedidos_ > kMaximoRequisicoes) {
      std::fprintf(stderr, "more than %d requests, the last %s %s: a loop that never ends\n",
                   kMaximoRequisicoes, qPrintable(request.method), qPrintable(request.url));
      std::abort();
    }
    if (Rastrear())
      std::fprintf(stderr, "request %d: %s %s\n", pedidos_, qPrintable(request.method),
                   qPrintable(request.url));
    if (proxima_ >= partes_.size() || partes_[proxima_] == "!") {
      ++proxima_;
      throw HttpFailure("Sem resposta de " + request.url);
    }
    const QByteArray& parte = partes_[proxima_++];
    HttpResult result;
    result.status = 200;
    result.body = parte;
    const bool temStatus = parte.size() >= 3 && std::isdigit(uchar(parte[0])) &&
                           std::isdigit(uchar(parte[1])) && std::isdigit(uchar(parte[2])) &&
                           (parte.size() == 3 || parte[3] == ' ' || parte[3] == '\n');
    if (temStatus) {
      const qsizetype fimLinha = parte.indexOf('\n');
      const QByteArray linha = parte.left(fimLinha);
      result.status = linha.left(3).toInt();
      result.retryAfter = linha.mid(4).trimmed();
      result.body = fimLinha < 0 ? QByteArray() : parte.mid(fimLinha + 1);
    }
    result.contentLength = result.body.size();
    return result;
  }

 private:
  static bool Rastrear() {
    static const bool rastrear = qEnvironmentVariableIsSet("NORVIK_FUZZ_RASTREAR");
    return rastrear;
  }
  static inline const QByteArray kSeparador = "\n~~~\n";
  QList<QByteArray> partes_;
  qsizetype proxima_ = 0;
  int pedidos_ = 0;
};

// The replies of the network, kept in the input's format.
class Gravacao {
 public:
  HttpResult Responder(const HttpRequest& request) {
    // The network answers: the exchange goes out with no responder set.
    const Respondedor eu = eu_;
    Gravacao* const g = this;
    DefinirRespondedor({});
    HttpResult result;
    try {
      result = HttpClient().Send(request);
    } catch (const HttpFailure&) {
      DefinirRespondedor(eu);
      g->partes_ << "!";
      throw;
    }
    DefinirRespondedor(eu);
    QByteArray parte = QByteArray::number(result.status);
    if (!result.retryAfter.isEmpty()) parte += ' ' + result.retryAfter;
    g->partes_ << parte + '\n' + result.body;
    return result;
  }
  void Iniciar() {
    eu_ = [this](const HttpRequest& r) { return Responder(r); };
    DefinirRespondedor(eu_);
  }
  void Gravar(const QString& arquivo, uint8_t passo) const {
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    saida.write(QByteArray(1, char(passo)) + partes_.join("\n~~~\n"));
  }

 private:
  Respondedor eu_;
  QList<QByteArray> partes_;
};

QByteArray Settings() {
  const QString ini = qEnvironmentVariable("NORVIK_FUZZ_INI");
  if (ini.isEmpty()) return kSettings;
  QFile arquivo(ini);
  if (!arquivo.open(QIODevice::ReadOnly)) std::abort();
  return arquivo.readAll();
}

// In memory where the system has a memory file system: the database is
// written with synchronous writes, which there wait for no disk.
QString PastaTemporaria() {
  const QFileInfo memoria(QStringLiteral("/dev/shm"));
  const QString base = memoria.isDir() && memoria.isWritable() ? memoria.filePath()
                                                                : QDir::tempPath();
  return base + QStringLiteral("/norvik-fuzz-XXXXXX");
}

// The process's folder (the program's folder for the engine) and the demo
// database every input copies.
struct Ambiente {
  QTemporaryDir pasta{PastaTemporaria()};
  QString modelo;
  QByteArray conteudoModelo;
  QString copia;
  QString log;  // the engine's text log, emptied before each input
  DeploySettingsScope settings{Settings()};

  Ambiente() {
    SetAppDir(pasta.path());
    modelo = pasta.filePath("modelo.fdb");
    copia = pasta.filePath("erp.fdb");
    log = pasta.filePath("engine.log");
    {
      QSqlDatabase db = bench::CriarBancoDemo(pasta.path(), QStringLiteral("modelo"));
      const QDateTime checkpoint = kInicio.addDays(-7);
      ExecSql(db,
              "UPDATE E_PERFIL_INTEGRACAO SET DTALTER_PEDVENDA_PI = :T, "
              "DTALTER_PEDVENDA_CANC_PI = :T, DT_ULT_SINC_PAGAMENTO_PI = :T, "
              "DT_ULT_SINC_DEVOLUCOES_PI = :T",
              {{":T", checkpoint}});
      db.commit();
    }
    CloseConnection(QStringLiteral("modelo"));
    QFile arquivo(modelo);
    if (!arquivo.open(QIODevice::ReadOnly)) std::abort();
    conteudoModelo = arquivo.readAll();
  }

  // The demo database written over the same file every time.
  void RenovarCopia() const {
    QFile arquivo(copia);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(conteudoModelo) != conteudoModelo.size() || !arquivo.flush()) {
      std::fprintf(stderr, "cannot copy the demo database\n");
      std::abort();
    }
  }
};

Ambiente& Preparar() {
  static int argc = 1;
  static char nome[] = "fuzz";
  static char* argv[] = {nome, nullptr};
  static QCoreApplication app(argc, argv);
  static Ambiente ambiente;
  return ambiente;
}

// One step of a worker on the engine: the rows it needs set on the fresh
// copy, then the engine's entry point as the worker calls it.
struct Passo {
  const char* nome;
  QStringList preparo;  // statements run before the step
  std::function<void(TIntegracao&, TDataSet&)> rodar;
};

// A fulfilment step as the fulfilment worker runs it: its selection, then
// the operation when the selection holds orders.
std::function<void(TIntegracao&, TDataSet&)> Filtrado(TPasso passo, TOperacao operacao) {
  return [=](TIntegracao& e, TDataSet& q) {
    e.FiltrarPedidos(q, passo);
    if (!q.IsEmpty()) e.Executar(operacao, q);
  };
}

const std::vector<Passo>& Passos() {
  static const std::vector<Passo> passos = {
      {"listagem", {}, [](TIntegracao& e, TDataSet& q) { e.ImportarPedidosECommerce(q); }},
      // The order worker's pass: the listing, then the conversion of what it staged.
      {"pedidos",
       {},
       [](TIntegracao& e, TDataSet& q) {
         e.FiltrarPedidos(q, TPasso::FiltrarPedidos);
         e.ImportarPedidosECommerce(q);
         e.GravarPedidosECommerce(q);
       }},
      // An order number staged by an earlier listing: its details and payments.
      {"conversao",
       {QStringLiteral("INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
                       "NUM_PEDIDO_PE, DATA_SINC_PE, VALOR_TOTAL_PEDIDO_PE, VALOR_DESCTO_PE, "
                       "VR_CUSTO_ENTREGA_PE, VALOR_RECEBER_PEDIDO_PE, ETIQ_STATUS_PE) VALUES "
                       "(%1, %2, %2, '%3', CURRENT_TIMESTAMP, 0, 0, 0, 0, 'NEW')")
            .arg(kPedidoConversao)
            .arg(kIntegrador)
            .arg(kNumeroConversao[kIntegrador])},
       [](TIntegracao& e, TDataSet& q) { e.GravarPedidosECommerce(q); }},
      {"status",
       {},
       [](TIntegracao& e, TDataSet& q) {
         e.FiltrarPedidos(q, TPasso::EnviarDadosNFe);
         if (!q.IsEmpty()) e.Marketplace().ConsultarStatus(q);
       }},
      {"nfe", {}, Filtrado(TPasso::EnviarDadosNFe, TOperacao::EnviarNFe)},
      {"rastreio",
       {"UPDATE E_PEDIDOS SET NF_ENVIADA_PE = 'S' WHERE " + kPedidoDemo},
       Filtrado(TPasso::GerarRastreio, TOperacao::GerarRastreio)},
      {"etiquetas",
       {"UPDATE E_PEDIDOS SET NF_ENVIADA_PE = 'S', TRACKING_NUMBER_PE = 'BR123456789', "
        "ETIQ_STATUS_PE = COALESCE(IIF(ID_INTEGRACAO_PE = 2, ETIQ_STATUS_PE, NULL), "
        "'REQUESTED') WHERE " +
        kPedidoDemo},
       Filtrado(TPasso::AtualizarRastreio, TOperacao::AtualizarRastreio)},
      {"agendamento",
       {"UPDATE E_PEDIDOS SET NF_ENVIADA_PE = 'S', ETIQ_STATUS_PE = 'READY', "
        "STATUS_ECOMMERCE_PE = IIF(ID_INTEGRACAO_PE = 4, '2', STATUS_ECOMMERCE_PE) WHERE " +
        kPedidoDemo},
       Filtrado(TPasso::AgendarEnvio, TOperacao::AgendarEnvio)},
      {"devolucoes",
       {},
       [](TIntegracao& e, TDataSet& q) {
         AbrirDevolucoesAbertas(q, e.FConnection, e.PerfilIntegracao());
         e.AtualizarDevolucoesECommerce(q);
       }},
  };
  return passos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Ambiente& ambiente = Preparar();
  if (size == 0) return 0;
  const Passo& passo = Passos()[data[0] % Passos().size()];
  Respostas respostas(fuzz::Bytes(data + 1, size - 1));

  QFile::remove(ambiente.log);
  ambiente.RenovarCopia();
  {
    QSqlDatabase db = OpenFirebird(
        ErpConnections::kConZPX,
        {QString(), ambiente.copia, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
    for (const QString& sql : passo.preparo) ExecSql(db, sql);
    db.commit();

    test::RelogioManual relogio(kInicio);
    TDataSet pedidos;
    {
      TIntegracao engine;
      engine.FConnection = db;
      engine.FLogFile = ambiente.log;
      engine.UsarRelogio(relogio);
      engine.SetPerfilIntegracao(kPerfil);
      if (!engine.GetPerfilValido()) {
        std::fprintf(stderr, "the demo profile %d is not valid\n", kPerfil);
        std::abort();
      }
      static const QString gravar = qEnvironmentVariable("NORVIK_FUZZ_GRAVAR");
      Gravacao gravacao;
      if (gravar.isEmpty())
        DefinirRespondedor([&](const HttpRequest& r) { return respostas.Responder(r); });
      else
        gravacao.Iniciar();
      try {
        passo.rodar(engine, pedidos);
      } catch (const std::exception&) {
        // What ends a step ends the worker's step alike: written to its log, the next one runs.
      }
      DefinirRespondedor({});
      if (!gravar.isEmpty())
        gravacao.Gravar(gravar + "/" + QString::fromLatin1(passo.nome), data[0]);
      pedidos.Close();
    }
    RunPostedCalls();
  }
  CloseConnection(ErpConnections::kConZPX);
  return 0;
}
