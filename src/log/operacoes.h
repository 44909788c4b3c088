#pragma once
// The operations whose entries the log store keeps and the kinds of entry.
// The texts stored in the log database ("Importar Pedido", "E" ...) come
// from these tables only; code names an operation by its enumerator.

#include <QString>

namespace norvik {

enum class TOperacaoLog {
  ImportarPedido,          // "Importar Pedido"
  GravarPedido,            // "Gravar Pedido"
  AtualizarEstoque,        // "Atualizar Estoque"
  EnviarNFe,               // "Enviar NFe"
  GerarRastreio,           // "Gerar Rastreio"
  AtualizarRastreio,       // "Atualizar Rastreio"
  AgendarEnvio,            // "Agendar Envio"
  AtualizarDevolucoes,     // "Atualizar Devoluções"
  ConsultarStatus,         // "Consultar Status"
  GerarToken,              // "Gerar Token"
  HttpRequest,             // "HTTP Request"
  SelecionarPerfil,        // "Selecionar Perfil"
  BuscarDadosNFe,          // "Buscar Dados NFe"
  AtualizarStatusProduto,  // "Atualizar Status Produto"
};
QString TextoOperacao(TOperacaoLog operacao);

enum class TTipoLog {
  Erro,        // "E"
  Informacao,  // "I"
};
QString TextoTipo(TTipoLog tipo);

}  // namespace norvik
