// Listing and staging of new orders, against the simulator's gateway and
// SkyHub over HTTPS and a real ERP database.
#include "common/error.h"
#include "support/fuso_horario.h"
#include "support/simulated_engine.h"

using namespace norvik;

namespace {
constexpr const char* kPedido = "/zivazivu/index.php/pedido";

// Fixture for one import pass per test: it uses `sim`, `engine`, `db` and `now` from
// `SimulatedEngine`. Each profile gets its own simulator account, so profiles with different ids
// never share requests or entries.
class Import : public test::SimulatedEngine {
 protected:
  // Dataset handed to every `ImportarPedidosECommerce` call; the tests never read it back and
  // check results in the database, the entries and the recorded requests instead.
  TDataSet pedidos;

  // Inserts a profile whose checkpoint is `checkpoint`, gives it a simulator account and makes it
  // the engine's current profile. A null QVariant leaves the profile without a checkpoint.
  void Profile(int id, int integrador, const QVariant& checkpoint) {
    InsertProfile(id, integrador, {{"DTALTER_PEDVENDA_PI", checkpoint}});
    // Credentials follow the id, so id 3 gets account `cliente-3` with secret `segredo-3`.
    sim->AddAccount(("cliente-" + QString::number(id)).toStdString(),
                    ("segredo-" + QString::number(id)).toStdString());
    engine->SetPerfilIntegracao(id);
    ASSERT_TRUE(engine->GetPerfilValido());
  }
  // Order numbers staged for one profile, sorted by `ID_PE` so that expectations also check the
  // order of insertion.
  QStringList Staged(int perfil) {
    QSqlQuery q = ExecSql(db,
                          "SELECT NUM_PEDIDO_PE FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = "
                          ":P ORDER BY ID_PE",
                          {{":P", perfil}});
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  // Reads the profile's checkpoint back; a profile row that does not exist gives a null QDateTime.
  QDateTime Checkpoint(int perfil) {
    QSqlQuery q =
        ExecSql(db, "SELECT DTALTER_PEDVENDA_PI FROM E_PERFIL_INTEGRACAO WHERE ID_PI = :P",
                {{":P", perfil}});
    return q.next() ? q.value(0).toDateTime() : QDateTime();
  }
  // Bodies of every request sent to the listing path, in the order the simulator received them.
  std::vector<std::string> Bodies() {
    std::vector<std::string> out;
    for (const auto& r : sim->RequestsTo(kPedido)) out.push_back(r.body);
    return out;
  }
  // Reads the local wall-clock date and time as if they were UTC and returns the epoch seconds as
  // text. For example, 10:00 in UTC-3 gives the epoch of 10:00 UTC, not 13:00 UTC.
  static std::string Unix(const QDateTime& local) {
    return std::to_string(QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch());
  }
  // The exact text of a Shopee listing request for one window. `offset` is empty because only a
  // first page is built here.
  static std::string ShopeeBody(const QDateTime& de, const QDateTime& ate) {
    return R"({"pageSize": "100", "offset": "", "timeFrom": ")" + Unix(de) + R"(", "timeTo": ")" +
           Unix(ate) + R"(" })";
  }
  // A SkyHub queue document.
  static std::string SkyHubDoc(const std::string& code, const std::string& nome = "Ana",
                               const std::string& itens = "[]") {
    return R"({"code":")" + code + R"(","placed_at":"2026-12-11T10:00:00","customer":{"name":")" +
           nome +
           R"(","email":"","vat_number":""},"total_ordered":"5","discount":"0","shipping_cost":"0","items":)" +
           itens + "}";
  }
};

// The time-window listings, run in UTC and in UTC-3.
using ImportInZone = test::EmFuso<Import>;
EM_UTC_E_UTC_MENOS_3(ImportInZone);
}  // namespace

// A checkpoint 40 days old is covered by 15-day windows as 15 + 15 + 10 days. That gives three
// listings, the last one ending at the current UTC wall-clock time.
TEST_P(ImportInZone, ShopeeCatchesUpInFifteenDayWindows) {
  const QDateTime checkpoint = now.addDays(-40);
  Profile(3, itShopee, checkpoint);
  // Every window gets this same reply, so S1 is listed in all three windows.
  sim->On("POST", kPedido)
      .Reply(
          200,
          R"({"message":"","response":{"order_list":[{"order_sn":"S1"}],"more":false,"next_cursor":""}})");
  engine->ImportarPedidosECommerce(pedidos);
  // Current UTC wall-clock time held as a QDateTime with no explicit UTC spec. Both the end of the
  // last window and the new checkpoint must equal it.
  const QDateTime agoraUtc(now.toUTC().date(), now.toUTC().time());
  EXPECT_EQ(Bodies(),
            (std::vector<std::string>{ShopeeBody(checkpoint, checkpoint.addDays(15)),
                                      ShopeeBody(checkpoint.addDays(15), checkpoint.addDays(30)),
                                      ShopeeBody(checkpoint.addDays(30), agoraUtc)}));
  EXPECT_EQ(Staged(3), QStringList{"S1"});  // listed three times, staged once
  EXPECT_EQ(Checkpoint(3), agoraUtc);
  // Entries read `profile|operation|order|type|message`; `I` marks a successful insert.
  EXPECT_EQ(Entries(), QStringList{"3|Importar Pedido|S1|I|Pedido inserido com sucesso."});
  // Exactly one audit row is written, keyed `profile|order` on `E_PEDIDOS`, even though the order
  // was listed three times.
  QSqlQuery audit = ExecSql(db, "SELECT CHAVE, ARQ, CAMPO FROM LOG_ALTERACOES");
  ASSERT_TRUE(audit.next());
  EXPECT_EQ(audit.value(0).toString(), "3|S1");
  EXPECT_EQ(audit.value(1).toString(), "E_PEDIDOS");
  EXPECT_FALSE(audit.next());
  // The gateway is called with the engine's own access token as a bearer token.
  const auto sent = sim->RequestsTo(kPedido)[0];
  EXPECT_EQ(sent.Header("Authorization"), "Bearer " + engine->AccessTokenNorvik().toStdString());
}

// Judging by the staged order, the one-shot reply answers the first request, and the general reply
// answers every request after it.
TEST_F(Import, ShopeePagesFollowTheCursorAndKeepTextsVerbatim) {
  Profile(3, itShopee, now.addDays(-3));
  // The number holds a single quote, a backslash-escaped quote and SQL text. It must be staged
  // character for character, and `E_PEDIDOS` must still exist to be queried afterwards.
  const std::string nasty = R"(O'Brien\"); DROP TABLE E_PEDIDOS;--)";
  sim->On("POST", kPedido)
      .Reply(200, R"({"message":"","response":{"order_list":[{"order_sn":")" + nasty +
                      R"("}],"more":false}})");
  sim->On("POST", kPedido)
      .Times(1)
      .Reply(
          200,
          R"({"message":"","response":{"order_list":[{"order_sn":"S1"},{"order_sn":"S2"}],"more":true,"next_cursor":"c\"2"}})");
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(Staged(3), (QStringList{"S1", "S2", "O'Brien\"); DROP TABLE E_PEDIDOS;--"}));
  ASSERT_EQ(Bodies().size(), 2u);
  // The second request must carry the cursor from the first reply, with its quote JSON-escaped
  // again, as the `offset`.
  EXPECT_NE(Bodies()[1].find(R"("offset": "c\"2")"), std::string::npos) << Bodies()[1];
}

// Each case is a reply the engine must treat as a failed listing. `requests` is the exact number
// of calls made before the pass gives up, and `errorEntry` says whether three error entries are
// expected.
TEST_F(Import, ShopeeRefusalsKeepTheCheckpoint) {
  struct Case {
    const char* name;
    std::function<void()> script;
    size_t requests;
    bool errorEntry;
  } cases[] = {
      {"message without description",
       [&] { sim->On("POST", kPedido).Reply(200, R"({"message":"loja suspensa"})"); }, 3, false},
      {"error description",
       [&] {
         sim->On("POST", kPedido)
             .Reply(200, R"({"message":"x","error_description":"token invalido"})");
       },
       3, true},
      {"not JSON", [&] { sim->On("POST", kPedido).NotJson(); }, 9, false},
      {"empty reply", [&] { sim->On("POST", kPedido).Reply(200, ""); }, 3, false},
  };
  // A 20-day-old checkpoint; every case must leave it untouched and stage nothing.
  const QDateTime checkpoint = now.addDays(-20);
  int perfil = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset clears rules and recorded requests, so each case counts only its own calls. A new
    // profile id keeps checkpoints and staged rows apart.
    sim->Reset();
    Profile(++perfil, itShopee, checkpoint);
    c.script();
    // Entries already present before this run; `mid(antes)` then keeps only the ones this case
    // adds.
    const qsizetype antes = Entries().size();
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(sim->RequestsTo(kPedido).size(), c.requests);  // bounded, then the next cycle
    EXPECT_EQ(Checkpoint(perfil), checkpoint);
    const QStringList entries = Entries().mid(antes);
    EXPECT_EQ(entries.size(), c.errorEntry ? 3 : 0) << entries.join('\n').toStdString();
    EXPECT_TRUE(Staged(perfil).isEmpty());
  }
}

// A checkpoint 5 days old is covered by two-day windows ending at +2 days, +4 days and now. Each
// window has a first page with GSH1 and an empty second page that ends it, which makes six
// requests.
TEST_P(ImportInZone, SheinWindowsOfTwoDaysShiftedElevenHours) {
  const QDateTime checkpoint = now.addDays(-5);
  Profile(4, itShein, checkpoint);
  // Pages other than 1 get an empty list; the rule below matches page 1 only.
  sim->On("POST", kPedido).Reply(200, R"({"msg":"OK","info":{"orderList":[]}})");
  sim->On("POST", kPedido)
      .WhenBodyContains(R"("page": "1")")
      .Reply(200, R"({"msg":"OK","info":{"orderList":[{"orderNo":"GSH1"}]}})");
  engine->ImportarPedidosECommerce(pedidos);
  // Shein times are sent shifted forward by 11 hours and formatted as text, so 10:00 is sent as
  // 21:00 of the same day.
  auto fmt = [](const QDateTime& t) {
    return t.addSecs(11 * 3600).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  };
  const auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 6u);  // three windows of two pages
  // The last window ends at `now` and the checkpoint moves there, even though GSH1 was listed in
  // each window and staged once.
  const QDateTime ends[] = {checkpoint.addDays(2), checkpoint.addDays(4), now};
  QDateTime start = checkpoint;
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(w);
    EXPECT_EQ(bodies[2 * w], R"({"queryType": 2, "startTime": ")" + fmt(start) +
                                 R"(", "endTime": ")" + fmt(ends[w]) +
                                 R"(", "page": "1", "pageSize": "30", "orderStatus": "1" })");
    EXPECT_NE(bodies[2 * w + 1].find(R"("page": "2")"), std::string::npos);
    start = ends[w];
  }
  EXPECT_EQ(Staged(4), QStringList{"GSH1"});
  EXPECT_EQ(Checkpoint(4), now);
}

// The one-shot reply gives token p2 and no orders. The request carrying `next_page: p2` then gets
// T1 and T2 with an empty token, which ends the listing.
TEST_P(ImportInZone, TikTokFollowsPageTokensAndMovesToToday) {
  Profile(5, itTiktok, now.addDays(-3));
  sim->On("POST", kPedido)
      .WhenBodyContains(R"("next_page": "p2")")
      .Reply(
          200,
          R"({"message":"Success","data":{"orders":[{"id":"T1"},{"id":"T2"}],"next_page_token":""}})");
  sim->On("POST", kPedido)
      .Times(1)
      .Reply(200, R"({"message":"Success","data":{"next_page_token":"p2"}})");
  engine->ImportarPedidosECommerce(pedidos);
  ASSERT_EQ(Bodies().size(), 2u);
  // `update_time_ge` is an unquoted number, unlike Shopee's quoted times, and the first request
  // has an empty `next_page`.
  EXPECT_EQ(Bodies()[0], R"({"page_size": "100", "next_page": "", "update_time_ge": )" +
                             Unix(now.addDays(-3)) + R"(, "order_status": "AWAITING_SHIPMENT" })");
  EXPECT_EQ(Staged(5), (QStringList{"T1", "T2"}));
  // After TikTok the checkpoint moves to midnight today, not to the current time.
  EXPECT_EQ(Checkpoint(5), QDateTime(now.date(), QTime(0, 0)));
}

// The queue gives doc1, then doc2, then SKY-2, and then only the empty reply, which ends the read.
// doc2 repeats the code SKY-1, so it is not staged again but is still acknowledged.
TEST_F(Import, SkyHubReadsAndAcknowledgesItsQueue) {
  Profile(1, itSkyHub, now.addDays(-1));
  const std::string doc1 =
      R"({"code":"SKY-1","placed_at":"2026-12-10T09:30:00-03:00","customer":{"name":"José Ção","email":"j@x.com","vat_number":"12345678901"},)"
      R"("total_ordered":"150.5","discount":"10","shipping_cost":"20.25","items":[{"id":"P1","qty":"2","special_price":"60.25","original_price":"70"}]})";
  const std::string doc2 =
      R"({"code":"SKY-1","placed_at":"2026-12-10T09:30:00","customer":{"name":"x","email":"","vat_number":""},"total_ordered":"1","discount":"0","shipping_cost":"0","items":[]})";
  sim->On("GET", "/skyhub/queues/orders").Reply(200, "");
  sim->On("GET", "/skyhub/queues/orders")
      .Times(1)
      .Reply(
          200,
          R"({"code":"SKY-2","placed_at":"2026-12-11T10:00:00","customer":{"name":"Ana","email":"","vat_number":""},"total_ordered":"5","discount":"0","shipping_cost":"0","items":[]})");
  sim->On("GET", "/skyhub/queues/orders").Times(1).Reply(200, doc2);  // already staged below
  sim->On("GET", "/skyhub/queues/orders").Times(1).Reply(200, doc1);
  // Acknowledging is a DELETE of the order's path under the queue.
  sim->On("DELETE", "/skyhub/queues/orders/SKY-1").Reply(200, "");
  sim->On("DELETE", "/skyhub/queues/orders/SKY-2").Reply(200, "");
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(Staged(1), (QStringList{"SKY-1", "SKY-2"}));
  EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders/SKY-1").size(), 2u);  // acknowledged both times
  // doc1's text has accented names, decimal totals and a `-03:00` offset; each must come through
  // into its column.
  QSqlQuery row =
      ExecSql(db,
              "SELECT NOME_CLI_PE, VALOR_TOTAL_PEDIDO_PE, VR_CUSTO_ENTREGA_PE, "
              "DATA_EMISSAO_PE, CONTEUDO_ORIG_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = 'SKY-1'");
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toString(), "José Ção");
  EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 150.5);
  EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 20.25);
  // The stored time keeps the wall-clock 09:30, and the `-03:00` offset does not shift it.
  EXPECT_EQ(row.value(3).toDateTime(), QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
  // The original document is kept byte for byte as UTF-8.
  EXPECT_EQ(QString::fromUtf8(row.value(4).toByteArray()), QString::fromStdString(doc1));
  // The line's price is `special_price` (60.25), not `original_price` (70). The status is compared
  // trimmed, since the column may pad it.
  QSqlQuery itens =
      ExecSql(db, "SELECT COD_PRODUTO_PI, QTDE_PI, PRECO_PI, STATUS_PI FROM E_PEDIDOS_ITENS");
  ASSERT_TRUE(itens.next());
  EXPECT_EQ(itens.value(0).toString(), "P1");
  EXPECT_DOUBLE_EQ(itens.value(1).toDouble(), 2);
  EXPECT_DOUBLE_EQ(itens.value(2).toDouble(), 60.25);
  EXPECT_EQ(itens.value(3).toString().trimmed(), "A");
}

// The acknowledgement fails, so the same document keeps coming back. It is staged once, the queue
// is read a fixed number of times, and the last entry says the order is still in the queue.
TEST_F(Import, ASkyHubOrderThatStaysInTheQueueEndsThePass) {
  Profile(1, itSkyHub, now.addDays(-1));
  sim->On("GET", "/skyhub/queues/orders")
      .Reply(
          200,
          R"({"code":"SKY-9","placed_at":"2026-12-11T10:00:00","customer":{"name":"Ana","email":"","vat_number":""},"total_ordered":"5","discount":"0","shipping_cost":"0","items":[]})");
  sim->On("DELETE", "/skyhub/queues/orders/SKY-9").Reply(500, "falhou");
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(Staged(1), QStringList{"SKY-9"});
  EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders").size(), 4u);
  EXPECT_TRUE(Entries().last().contains("continua na fila da SkyHub"));
}

// Without a checkpoint, no listing is sent and the engine reports which profile date must be set.
TEST_F(Import, WithoutACheckpointNothingIsListed) {
  Profile(3, itShopee, QVariant());
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_TRUE(sim->RequestsTo(kPedido).empty());
  EXPECT_TRUE(
      EngineLines().contains("É necessário configurar a Data de Alteração de Pedidos no Perfil de "
                             "Integração com a data de "
                             "início de monitoramento dos pedidos na Shopee."));
}

TEST_F(Import, ATokenFailureIsLoggedWithItsPrefix) {
  Profile(4, itShein, now.addDays(-1));
  // A wrong password makes the Shein token request fail before any listing is sent.
  engine->FSenhaAcesso = "errada-123";
  engine->ImportarPedidosECommerce(pedidos);
  const QStringList entries = Entries();
  ASSERT_FALSE(entries.isEmpty());
  // Error entries have an empty order field and type `E`.
  EXPECT_TRUE(entries.last().startsWith("4|Importar Pedido||E|Erro no GetTokenShein: "))
      << entries.last().toStdString();
  EXPECT_TRUE(sim->RequestsTo(kPedido).empty());
}

// A reply without the members its listing needs, or a listing that never
// ends, is a failed window: logged, bounded, the checkpoint stays.
TEST_F(Import, GatewayRepliesWithoutTheirMembersKeepTheCheckpoint) {
  // Every reply is returned for every request. `requests` is the exact count the engine must stop
  // at, and each case must end with an error entry and the checkpoint unchanged.
  const struct {
    const char* name;
    int integrador;
    const char* reply;
    size_t requests;
  } cases[] = {
      {"Shopee response null", itShopee, R"({"message":"","response":null})", 3},
      {"Shopee without order list", itShopee, R"({"message":"","response":{"more":false}})", 3},
      {"Shopee more without cursor", itShopee,
       R"({"message":"","response":{"order_list":[],"more":true}})", 3},
      {"Shopee repeated cursor", itShopee,
       R"({"message":"","response":{"order_list":[{"order_sn":"S1"}],"more":true,"next_cursor":"c1"}})",
       6},
      {"TikTok data null", itTiktok, R"({"message":"Success","data":null})", 1},
      {"TikTok orders null", itTiktok, R"({"message":"Success","data":{"orders":null}})", 1},
      {"TikTok repeated token", itTiktok,
       R"({"message":"Success","data":{"orders":[{"id":"T1"}],"next_page_token":"p2"}})", 2},
      {"Shein order list null", itShein, R"({"msg":"OK","info":{"orderList":null}})", 1},
      {"Shein list never empty", itShein, R"({"msg":"OK","info":{"orderList":[{"orderNo":"G1"}]}})",
       200},
  };
  // A one-day-old checkpoint fits in a single Shein window, so all 200 requests in the never-empty
  // case are pages of that window.
  const QDateTime checkpoint = now.addDays(-1);
  int perfil = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    Profile(++perfil, c.integrador, checkpoint);
    sim->On("POST", kPedido).Reply(200, c.reply);
    const qsizetype antes = Entries().size();
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(sim->RequestsTo(kPedido).size(), c.requests);
    EXPECT_EQ(Checkpoint(perfil), checkpoint);
    const QStringList entries = Entries().mid(antes);
    ASSERT_FALSE(entries.isEmpty());
    // The last entry for the profile must be an error with an empty order field.
    EXPECT_TRUE(entries.last().startsWith(QString::number(perfil) + "|Importar Pedido||E|"))
        << entries.last().toStdString();
  }
}

// An order number is text or an integer that the ERP stores unchanged;
// anything else is refused with its entry, never staged under another number.
TEST_F(Import, OrderNumbersTheErpCannotKeepAreRefused) {
  // Of the twelve entries, nine are refused: non-text values such as true, null and 1.5, an empty
  // or missing number, the three escaped-character numbers outside `Ação`, and the 51-character
  // number.
  Profile(3, itShopee, now.addDays(-1));
  // Gateway replies are Windows-1252 bytes: characters beyond it arrive as
  // JSON escapes.
  const std::string longo(51, 'N');
  sim->On("POST", kPedido)
      .Reply(
          200,
          R"({"message":"","response":{"more":false,"order_list":[)"
          R"({"order_sn":true},{"order_sn":""},{"order_sn":null},{},{"order_sn":1.5},)"
          R"({"order_sn":"A\u0081"},{"order_sn":"X\ud83d\ude001"},{"order_sn":"X\ud83d\ude002"},{"order_sn":")" +
              longo +
              R"("},{"order_sn":"OK1"},{"order_sn":12345},{"order_sn":"A\u00e7\u00e3o"}]}})");
  engine->ImportarPedidosECommerce(pedidos);
  // The integer 12345 is staged as the text `12345`, and `Ação` keeps its accents.
  EXPECT_EQ(Staged(3), (QStringList{"OK1", "12345", "Ação"}));
  int recusados = 0;
  for (const QString& e : Entries())
    if (e.startsWith("3|Importar Pedido||E|") && e.contains("Pedido recusado")) ++recusados;
  EXPECT_EQ(recusados, 9);
  // The refusals don't fail the window, so the checkpoint still advances to the current UTC
  // wall-clock time.
  EXPECT_EQ(Checkpoint(3), QDateTime(now.toUTC().date(), now.toUTC().time()));
}

// A SkyHub document that can never be staged is kept whole in an error entry
// and acknowledged; the order behind it arrives.
TEST_F(Import, ASkyHubPoisonDocumentIsKeptAndTheQueueMoves) {
  // Each poison document comes first, then SKY-G, then only empty replies. The poison is
  // acknowledged once and logged whole under its code, and SKY-G is still staged.
  const struct {
    const char* name;
    std::string code;
    std::string doc;
  } cases[] = {
      {"null item", "SKY-P1", SkyHubDoc("SKY-P1", "Ana", "[null]")},
      {"items null", "SKY-P2", SkyHubDoc("SKY-P2", "Ana", "null")},
      {"name longer than its column", "SKY-P3", SkyHubDoc("SKY-P3", std::string(101, 'x'))},
      // The row goes in, its line does not: neither stays.
      {"product code longer than its column", "SKY-P4",
       SkyHubDoc("SKY-P4", "Ana",
                 R"([{"id":")" + std::string(61, 'p') +
                     R"(","qty":"1","special_price":"1","original_price":"1"}])")},
      {"undefined code point in the code", "SKY-\xc2\x81", SkyHubDoc("SKY-\\u0081")},
  };
  // Profiles 31 to 35, one per case, so staged rows and entries don't mix.
  int perfil = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    Profile(++perfil, itSkyHub, now.addDays(-1));
    sim->On("GET", "/skyhub/queues/orders").Reply(200, "");
    sim->On("GET", "/skyhub/queues/orders").Times(1).Reply(200, SkyHubDoc("SKY-G"));
    sim->On("GET", "/skyhub/queues/orders").Times(1).Reply(200, c.doc);
    // The code is given as a JSON escape in the document, while the acknowledgement path and the
    // entry use its UTF-8 form.
    sim->On("DELETE", "/skyhub/queues/orders/" + c.code).Reply(200, "");
    sim->On("DELETE", "/skyhub/queues/orders/SKY-G").Reply(200, "");
    const qsizetype antes = Entries().size();
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(Staged(perfil), QStringList{"SKY-G"});
    EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders/" + c.code).size(), 1u);
    EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders/SKY-G").size(), 1u);
    const QStringList entries = Entries().mid(antes);
    const QString prefixo =
        QString::number(perfil) + "|Importar Pedido|" + QString::fromStdString(c.code) + "|E|";
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const QString& e) {
      return e.startsWith(prefixo) && e.contains(QString::fromStdString(c.doc));
    })) << entries.join('\n').toStdString();
  }
}

// A document the database can't take now (another connection is writing the
// same order and holds its key past the wait limit) is the database's
// failure, not the document's: it stays in the queue, unacknowledged, and is
// staged in a later pass.
TEST_F(Import, ASkyHubOrderTheDatabaseCantStageNowStaysInTheQueue) {
  // A lock-wait limit of 1 makes the engine's insert give up quickly instead of waiting for the
  // other writer.
  WriteSettings(true, "[BD]\nLIMITE_BLOQUEIO=1\n");
  ReabrirFirebird(ErpConnections::kConZPX);  // the limit in force on the engine's connection
  Profile(1, itSkyHub, now.addDays(-1));
  // A second connection inserts SKY-L inside an open transaction and holds that key until the
  // rollback.
  QSqlDatabase outro = test::OpenEmbedded("outro-escritor", dir.file("erp.fdb"));
  ASSERT_TRUE(outro.transaction());
  ExecSql(outro,
          "INSERT INTO E_PEDIDOS (ID_PE, ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE) "
          "VALUES (-1, 1, 'SKY-L')");
  sim->On("GET", "/skyhub/queues/orders").Reply(200, "");
  sim->On("GET", "/skyhub/queues/orders").Times(2).Reply(200, SkyHubDoc("SKY-L"));
  sim->On("DELETE", "/skyhub/queues/orders/SKY-L").Reply(200, "");
  engine->ImportarPedidosECommerce(pedidos);
  // While the key is held, the document is neither acknowledged nor logged as confirmed.
  EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders/SKY-L").size(), 0u);
  const QStringList entries = Entries();
  EXPECT_FALSE(std::any_of(entries.begin(), entries.end(),
                           [](const QString& e) { return e.contains("confirmado na fila"); }))
      << entries.join('\n').toStdString();

  // The rollback frees the key. The handle is dropped before the named connection is closed, so no
  // copy of it is still open.
  outro.rollback();
  outro = {};
  CloseConnection("outro-escritor");
  // The next pass reads SKY-L from the queue again, stages it and acknowledges it once.
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(Staged(1), QStringList{"SKY-L"});
  EXPECT_EQ(sim->RequestsTo("/skyhub/queues/orders/SKY-L").size(), 1u);
}

// Codes go into the acknowledgement URL percent-encoded: the right order
// leaves the queue.
TEST_F(Import, SkyHubCodesArePercentEncodedInTheAcknowledgement) {
  // `#`, a space, `/` and `?` would change the URL's fragment, path or query if sent raw. The
  // simulator is set up with the raw code, so one DELETE on that path proves the right order was
  // acknowledged.
  int perfil = 40;
  for (const std::string code : {"X#y", "A B", "S/1?x=1"}) {
    SCOPED_TRACE(code);
    sim->Reset();
    Profile(++perfil, itSkyHub, now.addDays(-1));
    sim->On("GET", "/skyhub/queues/orders").Reply(200, "");
    sim->On("GET", "/skyhub/queues/orders").Times(1).Reply(200, SkyHubDoc(code));
    sim->On("DELETE", "/skyhub/queues/orders/" + code).Reply(200, "");
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(Staged(perfil), QStringList{QString::fromStdString(code)});
    const auto acks = sim->RequestsTo("/skyhub/queues/orders/" + code);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].method, "DELETE");
  }
}
