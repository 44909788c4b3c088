#pragma once
// ERP customers of marketplace buyers: the lookup by tax number, the two
// ways of registering a buyer, the update of a known one, and the municipality
// and state lookups the customer table needs. Every value is bound; all run
// inside the caller's conversion transaction.

#include <QString>

#include "erp/comandos_erp.h"

namespace norvik {

struct TDadosCliente {
  QString CpfCnpj, Nome, Email, Fone, Rua, Numero, Complemento, Bairro, Cidade, Cep, UF,
      CodMunicipio, Digitado;
};

// The tax number reduced to the characters of "MLSH0123456789", in order
// ("123.456.789-09" -> "12345678909", "ml123" -> "123", "SH998877" stays).
QString FiltrarDocumento(const QString& pCNPJ);

// The key a marketplace's buyer id gives ("SH" + id, "TK" + id); empty
// without an id.
QString ChaveComprador(const QString& pPrefixo, const QString& pIdComprador);

// The buyer document as the staged order keeps it: pCNPJ, or the buyer key
// when the marketplace masks the document ("*") or gives none.
QString DocumentoOuChave(const QString& pCNPJ, const QString& pChaveComprador);

// The document a buyer is registered under: the filtered tax number, or,
// when the marketplace masks it, the filtered buyer key ("SH" + buyer id and
// its peers). Raises when both are empty: an empty document would match an
// unrelated customer, so the order stays pending.
QString DocumentoCliente(const QString& pCNPJ, const QString& pChaveComprador = QString());

// COD_CL of the customer with that (filtered) tax number, or 0. Raises on an
// empty filtered number.
int VerificaCliente(TComandosErp& pComandos, const QString& pCNPJ);

QString BuscarCodigoMunicipio(TComandosErp& pComandos, const QString& Cidade, const QString& UF);
QString BuscaCodigoUF(TComandosErp& pComandos, const QString& NomeUF);
QString getSiglaUF(TComandosErp& pComandos, const QString& UF);

// Mercado Livre and SkyHub registration with a delivery address row ("02"):
// the customer's own address, or Entrega's when given; the new customer's code.
int GravarNovoCliente(TComandosErp& pComandos, const TDadosCliente& DadosCliente,
                      const TDadosCliente* Entrega = nullptr);

// Shopee, Shein and TikTok Shop registration, audited; the new customer's code.
int InserirCliente(TComandosErp& pComandos, const TDadosCliente& DadosCliente);

// Brings a known customer up to date with the values that changed; each
// changed column is audited with its old and new value. Returns whether
// anything was written.
bool AtualizarCliente(TComandosErp& pComandos, int pId, const TDadosCliente& DadosCliente);

}  // namespace norvik
