/*
 * Writes a staged order's details as each marketplace reports them, through the conversion's
 * cached statements, keyed by ID_PE. The exceptions are the invoice flag and the label: they run
 * directly on a connection, and the invoice flag is matched by order number and profile.
 */
#include "erp/dados_epedido.h"

#include "common/sql.h"

namespace norvik {

// NULLIF turns a stored empty name into NULL so COALESCE takes the received one; for example
// stored "" becomes d.Nome, while stored "ANA" stays. A null EnviarAte keeps the stored deadline,
// and Total fills both the order total and the amount to receive.
void GravarDetalheShopee(TComandosErp& c, const TDetalheEPedido& d) {
  c.Exec(
      "UPDATE E_PEDIDOS SET CONTEUDO_ORIG_PE = :CONTEUDO, DATA_EMISSAO_PE = :EMISSAO, "
      "CNPJ_CPF_CLI_PE = :DOC, NOME_CLI_PE = COALESCE(NULLIF(NOME_CLI_PE, ''), :NOME), "
      "VALOR_TOTAL_PEDIDO_PE = :TOTAL, VALOR_RECEBER_PEDIDO_PE = :TOTAL, "
      "VR_CUSTO_ENTREGA_PE = :FRETE, ENVIAR_ATE_PE = COALESCE(:ENVIAR, ENVIAR_ATE_PE), "
      "STATUS_ECOMMERCE_PE = :STATUS WHERE ID_PE = :ID",
      {{":CONTEUDO", d.Conteudo},
       {":EMISSAO", d.Emissao},
       {":DOC", d.Documento},
       {":NOME", d.Nome},
       {":TOTAL", d.Total},
       {":FRETE", d.Frete},
       {":ENVIAR", d.EnviarAte},
       {":STATUS", d.Status},
       {":ID", d.Id}});
}

// Same name and deadline rules as Shopee, also writing discount, freight, the PLP number and
// d.Envio into PRIM_COD_CLASS_DEST_PE.
void GravarDetalheTiktok(TComandosErp& c, const TDetalheEPedido& d) {
  c.Exec(
      "UPDATE E_PEDIDOS SET CONTEUDO_ORIG_PE = :CONTEUDO, DATA_EMISSAO_PE = :EMISSAO, "
      "CNPJ_CPF_CLI_PE = :DOC, NOME_CLI_PE = COALESCE(NULLIF(NOME_CLI_PE, ''), :NOME), "
      "VALOR_TOTAL_PEDIDO_PE = :TOTAL, VALOR_RECEBER_PEDIDO_PE = :TOTAL, "
      "ENVIAR_ATE_PE = COALESCE(:ENVIAR, ENVIAR_ATE_PE), STATUS_ECOMMERCE_PE = :STATUS, "
      "VALOR_DESCTO_PE = :DESCTO, VR_CUSTO_ENTREGA_PE = :FRETE, PLP_NUMBER_PE = :PLP, "
      "PRIM_COD_CLASS_DEST_PE = :ENVIO WHERE ID_PE = :ID",
      {{":CONTEUDO", d.Conteudo},
       {":EMISSAO", d.Emissao},
       {":DOC", d.Documento},
       {":NOME", d.Nome},
       {":TOTAL", d.Total},
       {":ENVIAR", d.EnviarAte},
       {":STATUS", d.Status},
       {":DESCTO", d.Descto},
       {":FRETE", d.Frete},
       {":PLP", d.Plp},
       {":ENVIO", d.Envio},
       {":ID", d.Id}});
}

// The document and name are left untouched, freight is set to 0, and ENVIAR_ATE_PE is overwritten
// even when EnviarAte is null.
void GravarDetalheShein(TComandosErp& c, const TDetalheEPedido& d) {
  c.Exec(
      "UPDATE E_PEDIDOS SET CONTEUDO_ORIG_PE = :CONTEUDO, DATA_EMISSAO_PE = :EMISSAO, "
      "VALOR_TOTAL_PEDIDO_PE = :TOTAL, VALOR_RECEBER_PEDIDO_PE = :TOTAL, "
      "VR_CUSTO_ENTREGA_PE = 0, ENVIAR_ATE_PE = :ENVIAR, STATUS_ECOMMERCE_PE = :STATUS "
      "WHERE ID_PE = :ID",
      {{":CONTEUDO", d.Conteudo},
       {":EMISSAO", d.Emissao},
       {":TOTAL", d.Total},
       {":ENVIAR", d.EnviarAte},
       {":STATUS", d.Status},
       {":ID", d.Id}});
}

// Unlike the marketplace detail writers, the amount to receive is bound separately from the total.
void GravarValoresEPedido(TComandosErp& c, const TValoresEPedido& v) {
  c.Exec(
      "UPDATE E_PEDIDOS SET CONTEUDO_ORIG_PE = :C, VALOR_TOTAL_PEDIDO_PE = :TOTAL, "
      "VALOR_RECEBER_PEDIDO_PE = :RECEBER, VALOR_DESCTO_PE = :DESCTO, "
      "VR_CUSTO_ENTREGA_PE = :FRETE WHERE ID_PE = :ID",
      {{":C", v.Conteudo},
       {":TOTAL", v.Total},
       {":RECEBER", v.Receber},
       {":DESCTO", v.Descto},
       {":FRETE", v.Frete},
       {":ID", v.Id}});
}

// The staged order's cancellation reason takes the text as given.
void GravarMotivoCancelamento(TComandosErp& c, int idPedido, const QString& motivo) {
  c.Exec("UPDATE E_PEDIDOS SET MOTIVO_CANCELAMENTO_PE = :M WHERE ID_PE = :ID",
         {{":M", motivo}, {":ID", idPedido}});
}

// A fixed reason text is stored for an order the marketplace no longer returns.
void GravarPedidoNaoEncontrado(TComandosErp& c, int idPedido) {
  c.Exec(
      "UPDATE E_PEDIDOS SET MOTIVO_CANCELAMENTO_PE = 'The order info not found.' "
      "WHERE ID_PE = :ID",
      {{":ID", idPedido}});
}

void GravarConteudoOrig(TComandosErp& c, int idPedido, const QString& conteudo) {
  c.Exec("UPDATE E_PEDIDOS SET CONTEUDO_ORIG_PE = :C WHERE ID_PE = :ID",
         {{":C", conteudo}, {":ID", idPedido}});
}

void GravarClienteEPedido(TComandosErp& c, int idPedido, const QString& documento,
                          const QString& nome) {
  c.Exec("UPDATE E_PEDIDOS SET CNPJ_CPF_CLI_PE = :DOC, NOME_CLI_PE = :NOME WHERE ID_PE = :ID",
         {{":DOC", documento}, {":NOME", nome}, {":ID", idPedido}});
}

// Matched by order number and profile, so every staged row with that number under the profile is
// marked with the key.
void GravarNFeEnviada(const QSqlDatabase& pConexao, int perfil, const QString& numPedido,
                      const QString& chave) {
  ExecSql(pConexao,
          "UPDATE E_PEDIDOS E SET E.NF_ENVIADA_PE = 'S', E.CHAVE_NFE_PE = :CHAVE WHERE "
          "E.NUM_PEDIDO_PE = :PACK AND E.ID_PERFIL_INTEGRACAO_PE = :PERFIL",
          {{":CHAVE", chave}, {":PACK", numPedido}, {":PERFIL", perfil}});
}

// The label bytes are bound as they are, along with their type, outside the conversion's statement
// cache.
void GravarEtiquetaZpl(const QSqlDatabase& pConexao, int idPedido, const QByteArray& conteudo,
                       const QString& tipo) {
  ExecSql(pConexao,
          "UPDATE E_PEDIDOS SET ETIQ_CONTEUDO_PE = :C, ETIQ_TIPO_PE = :T WHERE ID_PE = :ID",
          {{":C", conteudo}, {":T", tipo}, {":ID", idPedido}});
}

}  // namespace norvik
