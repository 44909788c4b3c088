// Customers of marketplace buyers on the demo database: lookups by the
// filtered document, both registrations, the update with its audit, and the
// documents that must never be looked up or stored.
#include <gtest/gtest.h>

#include "common/error.h"
#include "erp/clientes.h"
#include "erp/transacao.h"
#include "support/banco_demo.h"

using namespace norvik;

namespace {

// Runs on the demo database in db_. Comprador builds a buyer with accents, an apostrophe, an emoji
// and a lower-case UF, so the tests exercise the conversion to the ERP's columns.
class Clientes : public test::BancoDemo {
 protected:
  TDadosCliente Comprador(const QString& documento) const {
    TDadosCliente d;
    d.CpfCnpj = documento;
    d.Nome = QString::fromUtf8("Joana D'Ávila Conceição 🌻");
    d.Email = "joana@exemplo.com.br";
    d.Fone = "11 98765-4321";
    d.Rua = QString::fromUtf8("Avenida São João");
    d.Numero = "1200";
    d.Complemento = "Apto 87";
    d.Bairro = QString::fromUtf8("República");
    d.Cidade = QString::fromUtf8("São Paulo");
    d.Cep = "01036100";
    d.UF = "sp";
    d.Digitado = "SHOPEE";
    return d;
  }
  // Counts the CLIENTE audit rows for one column.
  int Auditorias(const QString& campo) const {
    return Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES WHERE ARQ = 'CLIENTE' AND CAMPO = :C",
                   {{":C", campo}});
  }
};

// Digits are kept from a formatted CPF or CNPJ. A masked or empty document falls back to the buyer
// key. With no key, or only punctuation, it raises.
TEST(DocumentoCliente, FiltersAndFallsBackToTheBuyerKey) {
  struct Caso {
    const char* documento;
    const char* chave;
    const char* esperado;  // nullptr: raises
  } casos[] = {
      {"529.982.247-25", "", "52998224725"},
      {"11.444.777/0001-61", "", "11444777000161"},
      {"ml123", "", "123"},
      {"SH998877", "", "SH998877"},
      {"***.***.***-**", "SH4411", "SH4411"},
      {"", "ML1387264510", "ML1387264510"},
      {"", "", nullptr},
      {"abc-./ ", "", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento);
    if (c.esperado)
      EXPECT_EQ(DocumentoCliente(c.documento, c.chave), QString(c.esperado));
    else
      EXPECT_THROW(DocumentoCliente(c.documento, c.chave), Erro);
  }
}

// Customer 2 is found by its formatted or bare CPF. A document that matches no one gives 0.
TEST_F(Clientes, LookupUsesTheFilteredDocumentAndNeverAnEmptyOne) {
  TComandosErp c(db_);
  EXPECT_EQ(VerificaCliente(c, "529.982.247-25"), 2);
  EXPECT_EQ(VerificaCliente(c, "52998224725"), 2);
  EXPECT_EQ(VerificaCliente(c, "11 444 777 0001 61"), 0);
  // Customer 3 has an empty document: an empty or masked number must not find it.
  EXPECT_THROW(VerificaCliente(c, ""), Erro);
  EXPECT_THROW(VerificaCliente(c, "***.***.***-**"), Erro);
}

// The name and street are upper-cased, the city loses its accents, the municipality code is looked
// up, and PAIS_CL becomes 030. The audit row's CAMPO takes its suffix from Digitado. No ENDERCLI
// row is written.
TEST_F(Clientes, InserirClienteStoresTheFilteredDocumentAndAuditsTheCodeTheInsertDrew) {
  int codigo = 0;
  {
    TTransacao t(db_);
    TComandosErp c(db_);
    codigo = InserirCliente(c, Comprador("385.291.740-60"));
    EXPECT_EQ(VerificaCliente(c, "38529174060"), codigo);
    t.Commit();
  }
  EXPECT_EQ(codigo, 4);  // the generator restarts after the demo customers 1 to 3
  const QStringList linha = Linhas(
      "SELECT NOME_CL, CGC_CL, RUA_CL, BAIRRO_CL, CIDADE_CL, CODMUNICIPIO_CL, UF_CL, "
      "USUARIO_CADASTRO_CL, PAIS_CL, BLOQ_CL FROM CLIENTE WHERE COD_CL = 4");
  ASSERT_EQ(linha.size(), 1);
  // The emoji the ERP's code page lacks becomes '?'; the apostrophe is kept.
  EXPECT_EQ(linha[0], QString::fromUtf8("JOANA D'ÁVILA CONCEIÇÃO ?|38529174060|AVENIDA SÃO "
                                        "JOÃO|REPÚBLICA|SAO PAULO|3550308|SP|SHOPEE|030|C"));
  EXPECT_EQ(Linhas("SELECT CHAVE, VRANT, VRATU FROM LOG_ALTERACOES WHERE CAMPO = 'INSERIDO - "
                   "SHOPEE'"),
            QStringList{"4|INSERIDO|INSERIDO"});
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ENDERCLI"), 0);
}

// Unlike AtualizarCliente, this keeps all 75 characters of the name. It also writes an ENDERCLI
// row of type 02.
TEST_F(Clientes, GravarNovoClienteKeepsTheWholeNameAndWritesTheAddress) {
  TTransacao t(db_);
  TComandosErp c(db_);
  TDadosCliente d = Comprador("ML1387264510");
  d.Nome = QString(75, 'a');
  d.CodMunicipio = "";
  d.UF = "SP";
  const int codigo = GravarNovoCliente(c, d);
  EXPECT_EQ(Texto("SELECT NOME_CL FROM CLIENTE WHERE COD_CL = :C", {{":C", codigo}}),
            QString(75, 'A'));
  EXPECT_EQ(Texto("SELECT CGC_CL FROM CLIENTE WHERE COD_CL = :C", {{":C", codigo}}),
            "ML1387264510");
  // The municipality is looked up with the city as received, accents included: no match.
  EXPECT_EQ(Linhas("SELECT CODCLI_EN, TIPO_EN, RUA_EN, CIDADE_EN, PAIS_EN, CODMUNICIPIO_EN "
                   "FROM ENDERCLI"),
            QStringList{QString::number(codigo) + QString::fromUtf8("|02|AVENIDA SÃO JOÃO|SAO "
                                                                    "PAULO|030|")});
}

// Neither registration writes a row for an empty document, so the count stays 3 and customer 3 is
// untouched.
TEST_F(Clientes, RegistrationsRefuseAnEmptyDocument) {
  TTransacao t(db_);
  TComandosErp c(db_);
  for (const char* documento : {"", "--..//"}) {
    EXPECT_THROW(InserirCliente(c, Comprador(documento)), Erro);
    EXPECT_THROW(GravarNovoCliente(c, Comprador(documento)), Erro);
  }
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), 3);
  EXPECT_EQ(Texto("SELECT NOME_CL FROM CLIENTE WHERE COD_CL = 3"), "CLIENTE BALCAO");
}

// The stored values differ from igual only in case and accents, so nothing is written or audited.
// Each changed column then gets one audit with its old value. Changing the city also recomputes
// and audits CODMUNICIPIO_CL.
TEST_F(Clientes, AtualizarClienteWritesAndAuditsOnlyWhatChanged) {
  TTransacao t(db_);
  TComandosErp c(db_);
  TDadosCliente igual;
  igual.Nome = "JOANA D'AVILA CONCEICAO";
  igual.Fone = "11 98765-4321";
  igual.Rua = "Avenida Sao Joao";
  igual.Numero = "1200";
  igual.Complemento = "apto 87";
  igual.Bairro = "Republica";
  igual.Cidade = QString::fromUtf8("São Paulo");
  igual.UF = "SP";
  igual.Cep = "01036100";
  igual.Email = "joana.davila@exemplo.com.br";
  EXPECT_FALSE(AtualizarCliente(c, 2, igual));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES"), 0);

  TDadosCliente email = igual;
  email.Email = "nova'conta@exemplo.com.br";
  EXPECT_TRUE(AtualizarCliente(c, 2, email));
  EXPECT_EQ(Linhas("SELECT CHAVE, CAMPO, VRANT, VRATU FROM LOG_ALTERACOES"),
            QStringList{"2|EMAIL_CL|joana.davila@exemplo.com.br|nova'conta@exemplo.com.br"});

  TDadosCliente outro = email;
  outro.Nome = QString::fromUtf8("Joana 🌷 Prado ") + QString(60, 'x');
  outro.Complemento = "";
  outro.Cidade = "Campinas";
  EXPECT_TRUE(AtualizarCliente(c, 2, outro));
  EXPECT_EQ(Linhas("SELECT NOME_CL, ENDER_COMPL_CL, CIDADE_CL, CODMUNICIPIO_CL FROM CLIENTE "
                   "WHERE COD_CL = 2"),
            QStringList{"JOANA ? PRADO " + QString(45, 'X') + "||CAMPINAS|3509502"});
  EXPECT_EQ(Linhas("SELECT CAMPO, VRANT FROM LOG_ALTERACOES WHERE CAMPO <> 'EMAIL_CL' ORDER BY ID"),
            (QStringList{"NOME_CL|JOANA D'AVILA CONCEICAO", "ENDER_COMPL_CL|APTO 87",
                         "CIDADE_CL|SAO PAULO", "CODMUNICIPIO_CL|3550308"}));
  EXPECT_EQ(Auditorias("EMAIL_CL"), 1);

  // The same buyer on the next order: the emoji the column stored as '?' is no change.
  const int auditorias = Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES");
  EXPECT_FALSE(AtualizarCliente(c, 2, outro));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LOG_ALTERACOES"), auditorias);
}

// getSiglaUF needs the exact accented name. BuscaCodigoUF trims, ignores case and takes the first
// partial match. A municipality is found only under its own UF.
TEST_F(Clientes, StateAndMunicipalityLookups) {
  TComandosErp c(db_);
  EXPECT_EQ(getSiglaUF(c, QString::fromUtf8("Paraná")), "PR");
  EXPECT_EQ(getSiglaUF(c, "Parana do Sul"), "");
  EXPECT_EQ(BuscaCodigoUF(c, " parana "), "PR");
  EXPECT_EQ(BuscaCodigoUF(c, "rio"), Texto("SELECT FIRST 1 UF_UF FROM UFS WHERE DESC_UF LIKE "
                                           "'%RIO%'"));
  EXPECT_EQ(BuscarCodigoMunicipio(c, "CURITIBA", "PR"), "4106902");
  EXPECT_EQ(BuscarCodigoMunicipio(c, "CURITIBA", "SP"), "");
}

}  // namespace
