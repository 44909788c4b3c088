// Listing the marketplaces' new orders and staging each order number once
// per profile in E_PEDIDOS. The listing checkpoint moves only after a
// listing completed without a refusal.
#include <QSqlQuery>

#include "common/datetime.h"
#include "common/error.h"
#include "common/json_path.h"
#include "common/numbers.h"
#include "common/sql.h"
#include "common/text.h"
#include "config/erp_parameters.h"
#include "erp/staging.h"
#include "integration/integracao.h"
#include "platform/codepage.h"

namespace norvik {
namespace {
// A listing page that is not JSON is asked again at most this many times,
// and a failing window is tried at most this many times per pass: a stuck
// gateway must not hold the worker.
constexpr int kTentativas = 3;

QString Texto(const QString& valor) {
  return "\"" + EscapeJson(valor) + "\"";
}

// {"a": "1", "b": 2 }: one blank after each colon, ", " between members.
QString CorpoJson(const QList<QPair<QString, QString>>& membros) {
  QStringList partes;
  // Member names are inserted unescaped and values exactly as given, so callers quote string
  // values with Texto. For example, {{"page", Texto("2")}} gives {"page": "2" }.
  for (const auto& [nome, valor] : membros) partes << "\"" + nome + "\": " + valor;
  return "{" + partes.join(", ") + " }";
}

// Reads the local wall-clock date and time as if they were UTC. For example, 10:00 local yields
// the epoch seconds of 10:00 UTC, whatever the real zone offset.
qint64 UnixComoUtc(const QDateTime& local) {
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}
}  // namespace

// Picks the import routine by integrator; every case but SkyHub fetches a token first. The prefix
// is set before the calls, so a std::exception from either one is logged twice under that
// marketplace's name. Other integrators do nothing.
void TIntegracao::ImportarPedidosECommerce(TDataSet& pQuery) {
  QString prefixo;
  try {
    switch (FIntegrador) {
      case itSkyHub:
        prefixo = "Erro no GetTokenSkyHub: ";
        ImportarPedidosSkyHub(pQuery);
        break;
      case itMercadoLivre:
        prefixo = "Erro no GetTokenML: ";
        getTokenML();
        ImportarPedidosML(pQuery);
        break;
      case itShopee:
        prefixo = "Erro no GetTokenShopee: ";
        getTokenShopee();
        ImportarPedidosShopee(pQuery);
        break;
      case itShein:
        prefixo = "Erro no GetTokenShein: ";
        getTokenShein();
        ImportarPedidosShein(pQuery);
        break;
      case itTiktok:
        prefixo = "Erro no GetTokenTiktok: ";
        getTokenTiktok();
        ImportarPedidosTiktok(pQuery);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    AddLog("Importar Pedido", "", "E", prefixo + MessageOf(e));
    AddLogThread(prefixo + MessageOf(e));
  }
}

// Listing starts from FDtAlterPedVenda. Without a valid date, nothing can be listed, so this logs
// that the profile must be configured and returns false.
bool TIntegracao::TemCheckpoint(const QString& marketplace) {
  if (FDtAlterPedVenda.isValid()) return true;
  AddLogThread(
      "É necessário configurar a Data de Alteração de Pedidos no Perfil de Integração com a data "
      "de início de monitoramento dos pedidos " +
      marketplace);
  return false;
}

// Stages one order number unless the profile already has it, returning true only when a row was
// inserted. The row starts with zero amounts and label status NEW. On failure, the insert and its
// log row are rolled back together, and the exception is rethrown to the caller.
bool TIntegracao::EstagiarPedido(const QString& numero) {
  TDataSet existente;
  AbrirEPedido(existente, FConnection, numero, FPerfilIntegracao);
  if (!existente.IsEmpty()) return false;
  QSqlDatabase db = FConnection;
  // The ID is drawn from the generator before the transaction opens.
  const qint64 id = getNewGen("ID_E_PEDIDOS", db);
  db.transaction();
  try {
    ExecSql(
        db,
        "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, "
        "DATA_SINC_PE, VALOR_TOTAL_PEDIDO_PE, VALOR_DESCTO_PE, VR_CUSTO_ENTREGA_PE, "
        "VALOR_RECEBER_PEDIDO_PE, ETIQ_STATUS_PE) VALUES (:ID, :INTEGRADOR, :PERFIL, :NUMERO, "
        ":DATA, 0, 0, 0, 0, 'NEW')",
        {{":ID", id},
         {":INTEGRADOR", FIntegrador},
         {":PERFIL", FPerfilIntegracao},
         {":NUMERO", numero},
         {":DATA", Agora()}});
    GravarLog(QString::number(FPerfilIntegracao) + "|" + numero, "E_PEDIDOS", db, "INSERIDO",
              "INSERIDO", "INSERIDO");
    db.commit();
  } catch (...) {
    db.rollback();
    throw;
  }
  AddLog("Importar Pedido", numero, "I", "Pedido inserido com sucesso.");
  return true;
}

// Calls the given token getter. On a std::exception, it logs both messages and returns false so
// the listing stops; exceptions of other types pass through.
bool TIntegracao::TokenDaListagem(QString (TIntegracao::*token)(), const QString& linha,
                                  const QString& entrada) {
  try {
    (this->*token)();
    return true;
  } catch (const std::exception&) {
    AddLogThread(linha);
    AddLog("Importar Pedido", "", "E", entrada);
    return false;
  }
}

// Posts a listing body at most kTentativas times and returns the parsed JSON. An empty reply
// returns nullopt at once without a retry; only a reply that fails to parse is retried. Exceptions
// from the request itself propagate. After three unparsable replies, nullopt is returned.
std::optional<ordered_json> TIntegracao::PostarListagem(const QString& corpo) {
  for (int tentativa = 1; tentativa <= kTentativas; ++tentativa) {
    QByteArray stream = ToWin1252(corpo);
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("pedido"), stream);
    if (resp.RespStr.isEmpty()) return std::nullopt;
    try {
      return ParseJson(resp.RespStr);
    } catch (const Erro& e) {
      AddLogThread("Resposta da listagem de pedidos não é JSON (tentativa " +
                   QString::number(tentativa) + "): " + e.message());
    }
  }
  return std::nullopt;
}

// Lists one Shopee window from the checkpoint, following next_cursor while more is "true". It
// returns "erro" if there is no checkpoint or the token fails, and an empty string if a request
// fails or the reply is refused; in both cases the checkpoint stays. Otherwise it returns "" or
// "fim" after moving the checkpoint. For example, a checkpoint 20 days old gives a window that
// ends 15 days after it and an empty result, so RepetirJanelas runs again; a checkpoint 5 days old
// gives a window that ends now and "fim".
QString TIntegracao::ImportarJanelaShopee() {
  if (!TemCheckpoint("na Shopee.")) return "erro";
  // The UTC wall-clock time is built without a zone, so it compares field by field with the
  // checkpoint, just as UnixComoUtc treats it.
  const QDateTime agoraUtc = QDateTime(Agora().toUTC().date(), Agora().toUTC().time());
  QString resultado;
  QDateTime fim = FDtAlterPedVenda.addDays(15);
  if (fim >= agoraUtc) {
    fim = agoraUtc;
    resultado = "fim";
  }
  QString cursor;
  bool mais = true;
  while (mais) {
    if (!TokenDaListagem(&TIntegracao::getTokenShopee, "Erro ao getTokenShopee",
                         "Erro no GetTokenShopee"))
      return "erro";
    std::optional<ordered_json> resposta;
    try {
      resposta = PostarListagem(
          CorpoJson({{"pageSize", Texto("100")},
                     {"offset", Texto(cursor)},
                     {"timeFrom", Texto(QString::number(UnixComoUtc(FDtAlterPedVenda)))},
                     {"timeTo", Texto(QString::number(UnixComoUtc(fim)))}}));
    } catch (const std::exception& e) {
      AddLogThread(MessageOf(e));
      return {};
    }
    if (!resposta) return {};
    const ordered_json& json = *resposta;
    // A reply is accepted only if it has a "message" member that is empty. Otherwise
    // error_description is logged when present, and the window ends without moving the checkpoint.
    if (!JsonHas(json, "message") || !JsonStr(json, "message").isEmpty()) {
      if (JsonHas(json, "error_description")) {
        AddLog("Importar Pedido", "", "E", JsonStr(json, "error_description"));
        AddLogThread(JsonStr(json, "error_description"));
      }
      return {};
    }
    if (JsonHas(json, "response.order_list")) {
      for (const auto& pedido : JsonValue(json, "response.order_list")) {
        const QString numero = JsonStr(pedido, "order_sn");
        AddLogThread("AddEPedidos: " + numero);
        // EstagiarPedido skips numbers that are already staged. A database error it throws is not
        // caught here; it leaves the window, and ImportarPedidosECommerce logs it.
        EstagiarPedido(numero);
      }
    }
    mais = JsonHas(json, "response.more") && JsonStr(json, "response.more") == "true";
    cursor = JsonHas(json, "response.next_cursor") ? JsonStr(json, "response.next_cursor") : "";
  }
  // The checkpoint moves only after every page of the window was read.
  FDtAlterPedVenda = fim;
  AtuDataAlterPedido(FConnection, FDtAlterPedVenda, FPerfilIntegracao);
  return resultado;
}

// Runs window passes until one reports "fim" or "erro"; a pass that ends
// without moving the checkpoint is tried again at most kTentativas times.
static void RepetirJanelas(TIntegracao& engine, QString (TIntegracao::*janela)()) {
  int falhas = 0;
  for (;;) {
    const QDateTime antes = engine.FDtAlterPedVenda;
    const QString resultado = (engine.*janela)();
    // "fim" or "erro" ends the loop. An empty result means the window either advanced the
    // checkpoint or failed, and the comparison below tells which.
    if (!resultado.isEmpty()) return;
    // falhas only grows when the checkpoint did not move, and a window that advances does not
    // reset it. So the third non-advancing pass in one call stops the loop, even if those passes
    // were not consecutive.
    if (engine.FDtAlterPedVenda == antes && ++falhas >= kTentativas) {
      engine.AddLogThread("Listagem de pedidos interrompida após " + QString::number(kTentativas) +
                          " tentativas sem sucesso; continua no próximo ciclo.");
      return;
    }
  }
}

void TIntegracao::ImportarPedidosShopee(TDataSet&) {
  RepetirJanelas(*this, &TIntegracao::ImportarJanelaShopee);
}

// Lists one Shein window of at most 2 days, clipped to local now, in which case it returns "fim".
// The bounds are sent shifted 11 hours forward as yyyy-MM-dd HH:mm:ss, and pages of 30 are read
// from page 1 until a list comes back empty. Unlike Shopee, any std::exception in a page, a
// staging failure included, is logged and returns "erro", which ends RepetirJanelas.
QString TIntegracao::ImportarJanelaShein() {
  if (!TemCheckpoint("na Shein.")) return "erro";
  const QDateTime agora = Agora();
  QString resultado;
  QDateTime fim = FDtAlterPedVenda.addDays(2);
  if (agora <= fim) {
    fim = agora;
    resultado = "fim";
  }
  const QString inicio = FDtAlterPedVenda.addSecs(11 * 3600).toString("yyyy-MM-dd HH:mm:ss");
  const QString termino = fim.addSecs(11 * 3600).toString("yyyy-MM-dd HH:mm:ss");
  int pagina = 1;
  bool mais = true;
  while (mais) {
    if (!TokenDaListagem(&TIntegracao::getTokenShein, "Erro ao getTokenShein",
                         "Erro ao getTokenShein"))
      return "erro";
    try {
      // queryType is sent as the bare number 2; every other member is a quoted string.
      const std::optional<ordered_json> resposta =
          PostarListagem(CorpoJson({{"queryType", "2"},
                                    {"startTime", Texto(inicio)},
                                    {"endTime", Texto(termino)},
                                    {"page", Texto(QString::number(pagina))},
                                    {"pageSize", Texto("30")},
                                    {"orderStatus", Texto("1")}}));
      if (!resposta) return {};
      const ordered_json& json = *resposta;
      // The reply is accepted only when msg is exactly "OK".
      if (!JsonHas(json, "msg") || JsonStr(json, "msg") != "OK") {
        const QString msg = JsonHas(json, "msg") ? JsonStr(json, "msg") : QString();
        AddLogThread("Erro ao buscar a lista de pedidos: " + msg);
        AddLog("Importar Pedido", "", "E", "Erro ao buscar a lista de pedidos: " + msg);
        return {};
      }
      const ordered_json& lista = JsonValue(json, "info.orderList");
      if (lista.empty()) {
        mais = false;
      } else {
        for (const auto& pedido : lista) EstagiarPedido(JsonStr(pedido, "orderNo"));
        ++pagina;
      }
    } catch (const std::exception& e) {
      AddLogThread(MessageOf(e));
      AddLog("Importar Pedido", "", "E", MessageOf(e));
      return "erro";
    }
  }
  FDtAlterPedVenda = fim;
  AtuDataAlterPedido(FConnection, FDtAlterPedVenda, FPerfilIntegracao);
  return resultado;
}

void TIntegracao::ImportarPedidosShein(TDataSet&) {
  RepetirJanelas(*this, &TIntegracao::ImportarJanelaShein);
}

// Lists TikTok orders updated since the checkpoint, with no window, following next_page_token
// until it comes back empty. A refused reply returns without a log, and the checkpoint stays.
// After the last page, the checkpoint becomes midnight of today, local time. Orders updated
// earlier today are therefore listed again on the next pass, and EstagiarPedido skips them.
void TIntegracao::ImportarPedidosTiktok(TDataSet&) {
  if (!TemCheckpoint("no Tiktok.")) return;
  const QString desde = QString::number(UnixComoUtc(FDtAlterPedVenda));
  QString proxima;
  bool mais = true;
  while (mais) {
    if (!TokenDaListagem(&TIntegracao::getTokenTiktok, "Erro ao getTokenTiktok",
                         "Erro ao getTokenTiktok"))
      return;
    std::optional<ordered_json> resposta;
    try {
      // update_time_ge is sent unquoted, as a number.
      resposta = PostarListagem(CorpoJson({{"page_size", Texto("100")},
                                           {"next_page", Texto(proxima)},
                                           {"update_time_ge", desde},
                                           {"order_status", Texto("AWAITING_SHIPMENT")}}));
    } catch (const std::exception& e) {
      AddLogThread(MessageOf(e));
      return;
    }
    if (!resposta) return;
    const ordered_json& json = *resposta;
    if (!JsonHas(json, "message") || JsonStr(json, "message") != "Success") return;
    if (JsonHas(json, "data.orders")) {
      for (const auto& pedido : JsonValue(json, "data.orders")) {
        const QString numero = JsonStr(pedido, "id");
        AddLogThread("AddEPedidos: " + numero);
        EstagiarPedido(numero);
      }
    }
    proxima = JsonHas(json, "data.next_page_token") ? JsonStr(json, "data.next_page_token") : "";
    mais = !proxima.isEmpty();
  }
  AtuDataAlterPedido(FConnection, QDateTime(Agora().date(), QTime(0, 0)), FPerfilIntegracao);
}

// Reads the SkyHub queue one document at a time with GET until the body is blank;
// ProcessarJsonPedidoSkyHub stages each document and deletes it from the queue. Exceptions are not
// caught here and reach ImportarPedidosECommerce.
void TIntegracao::ImportarPedidosSkyHub(TDataSet& pQuery) {
  const QString fila = getEndPoint() + "/queues/orders";
  QString anterior;
  int repeticoes = 0;
  for (;;) {
    QByteArray stream;
    HttpRequestSkyHub(THttpRequestMethod::hmGet, fila, stream);
    const QString documento = QString::fromUtf8(stream);
    if (documento.trimmed().isEmpty()) return;
    const QString codigo = ProcessarJsonPedidoSkyHub(pQuery, documento);
    // An order whose acknowledgement didn't take comes back at the head of
    // the queue: reading on would never end.
    repeticoes = codigo == anterior ? repeticoes + 1 : 0;
    if (repeticoes >= kTentativas)
      throw Erro("O pedido " + codigo + " continua na fila da SkyHub após a confirmação.");
    anterior = codigo;
  }
}

// Parses one queued SkyHub order and stages its header and items, unless that code was already
// processed for the profile. It then deletes the order from the queue in either case and returns
// its code. Unlike EstagiarPedido, it stores the whole document and the customer fields, and the
// header and items are inserted without a transaction.
QString TIntegracao::ProcessarJsonPedidoSkyHub(TDataSet& pQuery, const QString& documento) {
  ordered_json json;
  try {
    json = ParseJson(documento);
  } catch (const Erro& e) {
    throw Erro("Pedido SkyHub ilegível: " + e.message());
  }
  const QString codigo = JsonHas(json, "code") ? JsonStr(json, "code") : QString();
  // Neither staged nor acknowledged; the pass ends here rather than read the
  // same document from the head of the queue again and again.
  if (codigo.isEmpty()) throw Erro(QStringLiteral("Pedido SkyHub sem \"code\"."));
  // An order that was already processed is still deleted below, so the queue moves on.
  if (!PedidoJaProcessado(FConnection, codigo, FPerfilIntegracao)) {
    QSqlDatabase db = FConnection;
    const qint64 id = getNewGen("ID_E_PEDIDOS", db);
    // The same total is stored as both the ordered total and the amount to receive.
    const double total = ParseDotDecimal(JsonStr(json, "total_ordered"));
    ExecSql(
        db,
        "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE, "
        "DATA_SINC_PE, DATA_EMISSAO_PE, CONTEUDO_ORIG_PE, CNPJ_CPF_CLI_PE, NOME_CLI_PE, "
        "EMAIL_CLI_PE, VALOR_TOTAL_PEDIDO_PE, VALOR_RECEBER_PEDIDO_PE, VALOR_DESCTO_PE, "
        "VR_CUSTO_ENTREGA_PE, ETIQ_STATUS_PE) VALUES (:ID, 1, :PERFIL, :CODIGO, :SINC, :EMISSAO, "
        ":CONTEUDO, :DOC, :NOME, :EMAIL, :TOTAL, :RECEBER, :DESCTO, :FRETE, 'NEW')",
        {{":ID", id},
         {":PERFIL", FPerfilIntegracao},
         {":CODIGO", codigo},
         {":SINC", Agora()},
         {":EMISSAO", ParseFixedDateTime(JsonStr(json, "placed_at"))},
         {":CONTEUDO", documento},
         {":DOC", JsonStr(json, "customer.vat_number")},
         {":NOME", JsonStr(json, "customer.name")},
         {":EMAIL", JsonStr(json, "customer.email")},
         {":TOTAL", total},
         {":RECEBER", total},
         {":DESCTO", ParseDotDecimal(JsonStr(json, "discount"))},
         {":FRETE", ParseDotDecimal(JsonStr(json, "shipping_cost"))}});
    // Leaves pQuery open on this order's items; the ID is narrowed to int for the call.
    AbrirEPedidosItens(pQuery, db, static_cast<int>(id), FPerfilIntegracao);
    // Each item gets its own generator ID. The item's id becomes the product code, and
    // special_price becomes the price.
    for (const auto& item : JsonValue(json, "items")) {
      ExecSql(
          db,
          "INSERT INTO E_PEDIDOS_ITENS (ID_PI, ID_PEDIDOS_PI, COD_PRODUTO_PI, QTDE_PI, PRECO_PI, "
          "PRECO_ORIGINAL_PI, STATUS_PI, SITUACAO_PI) VALUES (:ID, :PEDIDO, :PRODUTO, :QTDE, "
          ":PRECO, :ORIGINAL, 'A', '')",
          {{":ID", getNewGen("ID_E_PEDIDOS_ITENS", db)},
           {":PEDIDO", id},
           {":PRODUTO", JsonStr(item, "id")},
           {":QTDE", ParseDotDecimal(JsonStr(item, "qty"))},
           {":PRECO", ParseDotDecimal(JsonStr(item, "special_price"))},
           {":ORIGINAL", ParseDotDecimal(JsonStr(item, "original_price"))}});
    }
  }
  QByteArray vazio;
  // This runs only after staging succeeded; a throw while staging skips the DELETE, so the order
  // stays in the queue.
  HttpRequestSkyHub(THttpRequestMethod::hmDelete, getEndPoint() + "/queues/orders/" + codigo,
                    vazio);
  return codigo;
}

}  // namespace norvik
