/*
 * Maps the log's operation and entry-kind enumerators to the fixed texts the log database stores:
 * one switch case per operation, and a two-way choice for the kind.
 */
#include "log/operacoes.h"

namespace norvik {

// Each enumerator has its own case and there is no default, so a value with no case here ends at
// the empty return after the switch.
QString TextoOperacao(TOperacaoLog operacao) {
  switch (operacao) {
    case TOperacaoLog::ImportarPedido:
      return QStringLiteral("Importar Pedido");
    case TOperacaoLog::GravarPedido:
      return QStringLiteral("Gravar Pedido");
    case TOperacaoLog::AtualizarEstoque:
      return QStringLiteral("Atualizar Estoque");
    case TOperacaoLog::EnviarNFe:
      return QStringLiteral("Enviar NFe");
    case TOperacaoLog::GerarRastreio:
      return QStringLiteral("Gerar Rastreio");
    case TOperacaoLog::AtualizarRastreio:
      return QStringLiteral("Atualizar Rastreio");
    case TOperacaoLog::AgendarEnvio:
      return QStringLiteral("Agendar Envio");
    case TOperacaoLog::AtualizarDevolucoes:
      return QStringLiteral("Atualizar Devoluções");
    case TOperacaoLog::ConsultarStatus:
      return QStringLiteral("Consultar Status");
    case TOperacaoLog::GerarToken:
      return QStringLiteral("Gerar Token");
    case TOperacaoLog::HttpRequest:
      return QStringLiteral("HTTP Request");
    case TOperacaoLog::SelecionarPerfil:
      return QStringLiteral("Selecionar Perfil");
    case TOperacaoLog::BuscarDadosNFe:
      return QStringLiteral("Buscar Dados NFe");
    case TOperacaoLog::AtualizarStatusProduto:
      return QStringLiteral("Atualizar Status Produto");
  }
  // Reached only by a value outside the listed enumerators, such as one cast from an integer; the
  // text is then empty.
  return {};
}

QString TextoTipo(TTipoLog tipo) {
  // Only Erro gives "E"; Informacao and any other value give "I".
  return tipo == TTipoLog::Erro ? QStringLiteral("E") : QStringLiteral("I");
}

}  // namespace norvik
