/*
  Development schema of the ERP database: the tables, generators and
  procedures the monitor reads and writes, with the column types the
  monitor's statements rely on.

  Load it into an empty Firebird 3 database whose default character set is
  WIN1252, after CREATE DATABASE or CONNECT, e.g.
    CREATE DATABASE '/tmp/erp.fdb' DEFAULT CHARACTER SET WIN1252;
    INPUT 'db/erp.sql';

  Conventions kept throughout:
  - names are unquoted (case-insensitive): statements spell some of them in
    lower case;
  - every ERP column carries its table's suffix, and statements use many of
    them unqualified across joins; the stock statements wrap PROD_ESTOQUE /
    PROD_ESTOQUE_MOV in a derived table that adds named columns to E.* /
    PE.*, so those two tables (and PROD_ITEM_ESTOQUE, joined outside the
    derived table) carry no column whose name the derived table adds
    (COD_ESTOQUE, DESC_PR, DOCTO, DESCPAD, RESERVADO, ...);
  - flags are CHAR(1), money NUMERIC(15,2), quantities and rates
    NUMERIC(15,4), marketplace documents text blobs, label files a binary
    blob;
  - every table has its key, but only the staged order's lines, payments
    and order ids reference their parent (E_PEDIDOS): the ERP's own tables
    carry no foreign keys, so each of the monitor's statements runs on its
    own against an empty database, and a sales order is written even when
    its representative has no row.
*/

/* ---------------------------------------------------------------------
   Integration set-up
   --------------------------------------------------------------------- */

/* Parameter table: a value per group and key. */
CREATE TABLE PARAM (
  GRUPO_PA  VARCHAR(30) NOT NULL,
  PARAM_PA  VARCHAR(60) NOT NULL,
  VALOR_PA  VARCHAR(255),
  CONSTRAINT PK_PARAM PRIMARY KEY (GRUPO_PA, PARAM_PA)
);

/* Integrators: 1 SkyHub, 2 Mercado Livre, 3 Shopee, 4 Shein, 5 TikTok Shop. */
CREATE TABLE E_INTEGRACAO (
  ID_IN      INTEGER NOT NULL,
  DESC_IN    VARCHAR(60),
  STATUS_IN  CHAR(1),
  CONSTRAINT PK_E_INTEGRACAO PRIMARY KEY (ID_IN)
);

/* Integration profile: one marketplace account and its ERP defaults. */
CREATE TABLE E_PERFIL_INTEGRACAO (
  ID_PI                      INTEGER NOT NULL,
  ID_INTEGRACAO_PI           INTEGER,
  DESCRICAO_PI               VARCHAR(100),
  DTALTER_PEDVENDA_PI        TIMESTAMP,
  DATA_ULT_SINC_PRODUTOS_PI  TIMESTAMP,
  NIVEIS_ENVIO_PROD_PI       INTEGER,
  ID_REPRES_PADRAO_PI        INTEGER,
  COD_PRAZO_PADRAO_PI        VARCHAR(10),
  COD_TAB_PRECO_PADRAO_PI    VARCHAR(10),
  TOKEN_ACESSO_PI            VARCHAR(255),
  SENHA_ACESSO_PI            VARCHAR(255),
  STATUS_PI                  CHAR(1),
  ID_TRANSP_PADRAO_PI        INTEGER,
  FILIAL_PEDVENDA_PI         INTEGER,
  DT_ULT_SINC_PAGAMENTO_PI   TIMESTAMP,
  CONTA_PI                   VARCHAR(60),
  LOGISTIC_PI                VARCHAR(60),
  DT_ULT_SINC_DEVOLUCOES_PI  TIMESTAMP,
  ENVIAR_NFE_PI              CHAR(1),
  DESCTO_N_DESTAC_NF_PI      CHAR(1),
  GRUPO_PERFIL_PI            INTEGER,
  INC_ESTOQUE_PADRAO_PI      INTEGER,
  DTALTER_PEDVENDA_CANC_PI   TIMESTAMP,
  TIPO_FRETE_PADRAO_PI       INTEGER,
  ETIQ_TIPO_PI               VARCHAR(30),
  CONSTRAINT PK_E_PERFIL_INTEGRACAO PRIMARY KEY (ID_PI)
);

/* Profile group (profiles sharing one stock). */
CREATE TABLE E_GRUPO_PERFIL (
  ID_GP                INTEGER NOT NULL,
  NIVEL_ENVIO_PROD_GP  INTEGER,
  CONSTRAINT PK_E_GRUPO_PERFIL PRIMARY KEY (ID_GP)
);

/* Branches whose stock a profile group counts as one. */
CREATE TABLE E_GRUPO_PERFIL_FILIAL (
  ID_GRUPO_PERFIL_GF  INTEGER NOT NULL,
  FILIAL_GF           INTEGER NOT NULL,
  CONSTRAINT PK_E_GRUPO_PERFIL_FILIAL PRIMARY KEY (ID_GRUPO_PERFIL_GF, FILIAL_GF)
);

/* ---------------------------------------------------------------------
   Commercial defaults
   --------------------------------------------------------------------- */

CREATE TABLE PRAZOPAGTO (
  ID_PP   INTEGER NOT NULL,
  COD_PP  VARCHAR(10) NOT NULL,
  CONSTRAINT PK_PRAZOPAGTO PRIMARY KEY (ID_PP),
  CONSTRAINT UK_PRAZOPAGTO_COD UNIQUE (COD_PP)
);

CREATE TABLE TABELA_PRECOS (
  ID_TP   INTEGER NOT NULL,
  COD_TP  VARCHAR(10) NOT NULL,
  CONSTRAINT PK_TABELA_PRECOS PRIMARY KEY (ID_TP),
  CONSTRAINT UK_TABELA_PRECOS_COD UNIQUE (COD_TP)
);

/* Prices per table and product; the monitor does not read it. */
CREATE TABLE TABELA_PRECOS_PRODS (
  ID_TABELA_TPP  INTEGER NOT NULL,
  PROD_TPP       VARCHAR(20) NOT NULL,
  PADRON_TPP     VARCHAR(10) NOT NULL,
  PRECO_TPP      NUMERIC(15,2),
  CONSTRAINT PK_TABELA_PRECOS_PRODS PRIMARY KEY (ID_TABELA_TPP, PROD_TPP, PADRON_TPP)
);

CREATE TABLE FILIAL (
  COD_FI               INTEGER NOT NULL,
  CGC_FI               VARCHAR(18),
  EMISNOTA_DIR_NFE_FI  VARCHAR(255),
  CONSTRAINT PK_FILIAL PRIMARY KEY (COD_FI)
);

CREATE TABLE REPRESENTANTE (
  COD_RE     INTEGER NOT NULL,
  TXCFAT_RE  NUMERIC(15,4),
  TXCREC_RE  NUMERIC(15,4),
  CONSTRAINT PK_REPRESENTANTE PRIMARY KEY (COD_RE)
);

/* ---------------------------------------------------------------------
   Customers
   --------------------------------------------------------------------- */

/* NOME_CL is wider than the 60 characters the customer update cuts to:
   the Mercado Livre registration stores the buyer's name uncut. */
CREATE TABLE CLIENTE (
  COD_CL               INTEGER NOT NULL,
  NOME_CL              VARCHAR(100),
  CGC_CL               VARCHAR(40),
  FONE_CL              VARCHAR(40),
  RUA_CL               VARCHAR(40),
  ENDER_NUMERO_CL      VARCHAR(10),
  ENDER_COMPL_CL       VARCHAR(60),
  BAIRRO_CL            VARCHAR(20),
  CIDADE_CL            VARCHAR(30),
  CODMUNICIPIO_CL      VARCHAR(10),
  CEP_CL               VARCHAR(10),
  UF_CL                VARCHAR(2),
  PAIS_CL              VARCHAR(3),
  DTCADAST_CL          TIMESTAMP,
  EMAIL_CL             VARCHAR(100),
  BLOQ_CL              CHAR(1),
  USUARIO_CADASTRO_CL  VARCHAR(20),
  CONSUMIDOR_FINAL_CL  CHAR(1),
  IND_INSCEST_CL       CHAR(1),
  CONSTRAINT PK_CLIENTE PRIMARY KEY (COD_CL)
);

CREATE INDEX IX_CLIENTE_CGC ON CLIENTE (CGC_CL);

CREATE TABLE ENDERCLI (
  CODCLI_EN        INTEGER NOT NULL,
  TIPO_EN          VARCHAR(2) NOT NULL,
  RUA_EN           VARCHAR(40),
  BAIRRO_EN        VARCHAR(20),
  CIDADE_EN        VARCHAR(30),
  CEP_EN           VARCHAR(10),
  UF_EN            VARCHAR(2),
  PAIS_EN          VARCHAR(3),
  NUMERO_EN        VARCHAR(10),
  COMPL_EN         VARCHAR(60),
  CODMUNICIPIO_EN  VARCHAR(10)
);

CREATE INDEX IX_ENDERCLI_CLIENTE ON ENDERCLI (CODCLI_EN);

CREATE TABLE UFS (
  UF_UF           VARCHAR(2) NOT NULL,
  DESC_UF         VARCHAR(40),
  COD_UF_IBGE_UF  INTEGER,
  CONSTRAINT PK_UFS PRIMARY KEY (UF_UF)
);

CREATE TABLE MUNICIPIOS_IBGE (
  CODIGO_MU  VARCHAR(10) NOT NULL,
  NOME_MU    VARCHAR(60),
  COD_UF_MU  INTEGER,
  CONSTRAINT PK_MUNICIPIOS_IBGE PRIMARY KEY (CODIGO_MU)
);

/* ---------------------------------------------------------------------
   Sales orders
   --------------------------------------------------------------------- */

/* Exactly one row: the order number is drawn with
   "select gen_id(id_pedvenda_ecommerce, 1) idpedido from config". */
CREATE TABLE CONFIG (
  ID_CF  INTEGER DEFAULT 1 NOT NULL,
  CONSTRAINT PK_CONFIG PRIMARY KEY (ID_CF),
  CONSTRAINT CK_CONFIG_UNICA CHECK (ID_CF = 1)
);

/* Header. REPRES_PV, TRANSP_PV and FILIAL_PV carry no foreign key: an order
   is written even when its representative has no row. */
CREATE TABLE PEDVENDA (
  NUM_PV                   VARCHAR(10) NOT NULL,
  CODCLI_PV                INTEGER,
  EMISSAO_PV               TIMESTAMP,
  DTDIGIT_PV               TIMESTAMP,
  REPRES_PV                INTEGER,
  DESCTO_PV                NUMERIC(15,2),
  VRDESCTO_PV              NUMERIC(15,2),
  TPFRETE_PV               INTEGER,
  BLOQUEIO_PV              CHAR(1),
  VRFRETE_PV               NUMERIC(15,2),
  USUARIO_INC_PV           VARCHAR(20),
  ORIGEM_REG_PV            CHAR(1),
  TABELA_PRECOS_PV         INTEGER,
  IND_PRES_PV              CHAR(1),
  COMISSFAT_PV             NUMERIC(15,4),
  COMISSREC_PV             NUMERIC(15,4),
  NUMPEDCLI_PV             VARCHAR(50),
  PRAZOPAGTO_PV            INTEGER,
  TRANSP_PV                INTEGER,
  FILIAL_PV                INTEGER,
  ID_PERFIL_INTEGRACAO_PV  INTEGER,
  DESCTO_PRUNITARIO_PV     CHAR(1),
  ID_E_PEDIDO_PV           INTEGER,
  ID_GRUPO_PERFIL_PV       INTEGER,
  CONSTRAINT PK_PEDVENDA PRIMARY KEY (NUM_PV)
);

CREATE INDEX IX_PEDVENDA_NUMPEDCLI ON PEDVENDA (NUMPEDCLI_PV);

/* Lines. SIT_IT: 'B' normal, 'R' reserved, 'C' cancelled; STATUS_IT 'C'
   once cancelled by the integration. */
CREATE TABLE ITENSPV (
  PEDIDO_IT       VARCHAR(10) NOT NULL,
  ITEM_IT         VARCHAR(5) NOT NULL,
  PROD_IT         VARCHAR(20),
  PADRON_IT       VARCHAR(10),
  DTENTREGA_IT    TIMESTAMP,
  SIT_IT          CHAR(1),
  PRECO_IT        NUMERIC(15,2),
  PRLIQ_IT        NUMERIC(15,2),
  TAMA_IT         VARCHAR(10),
  PRECO_BRUTO_IT  NUMERIC(15,2),
  PRODCLI_IT      VARCHAR(20),
  MARCA_IT        VARCHAR(10),
  VRDESCTO_IT     NUMERIC(15,2),
  MULTGRADE_IT    NUMERIC(15,4),
  STATUS_IT       CHAR(1),
  DTCANCELA_IT    TIMESTAMP,
  MOTCANC_IT      VARCHAR(5),
  CODESTOQUE_IT   INTEGER,
  CONSTRAINT PK_ITENSPV PRIMARY KEY (PEDIDO_IT, ITEM_IT)
);

CREATE INDEX IX_ITENSPV_CODESTOQUE ON ITENSPV (CODESTOQUE_IT);

/* Quantity per size of a line. */
CREATE TABLE ITENSPVGRADE (
  PEDIDO_IT      VARCHAR(10) NOT NULL,
  ITEM_IT        VARCHAR(5) NOT NULL,
  TAM_IT         VARCHAR(10) NOT NULL,
  QTPED_IT       NUMERIC(15,4),
  ORDEM_IT       INTEGER,
  CODESTOQUE_IT  INTEGER,
  CONSTRAINT PK_ITENSPVGRADE PRIMARY KEY (PEDIDO_IT, ITEM_IT, TAM_IT)
);

CREATE INDEX IX_ITENSPVGRADE_CODESTOQUE ON ITENSPVGRADE (CODESTOQUE_IT);

/* ---------------------------------------------------------------------
   Staged marketplace orders
   --------------------------------------------------------------------- */

/* One row per marketplace order (or Mercado Livre pack) and profile.
   NUM_PEDVENDA_PE: NULL while not converted, the sales order number
   ("EC" + digits) once converted, or an outcome marker (FULL, SKUINV,
   CANCELAD). */
CREATE TABLE E_PEDIDOS (
  ID_PE                      INTEGER NOT NULL,
  ID_INTEGRACAO_PE           INTEGER,
  ID_PERFIL_INTEGRACAO_PE    INTEGER,
  NUM_PEDIDO_PE              VARCHAR(50),
  DATA_SINC_PE               TIMESTAMP,
  DATA_EMISSAO_PE            TIMESTAMP,
  ENVIAR_ATE_PE              TIMESTAMP,
  ENVIAR_APARTIR_PE          TIMESTAMP,
  STATUS_ECOMMERCE_PE        VARCHAR(30),
  CONTEUDO_ORIG_PE           BLOB SUB_TYPE TEXT,
  CNPJ_CPF_CLI_PE            VARCHAR(40),
  NOME_CLI_PE                VARCHAR(100),
  EMAIL_CLI_PE               VARCHAR(100),
  COD_CLI_PE                 INTEGER,
  VALOR_TOTAL_PEDIDO_PE      NUMERIC(15,2),
  VALOR_DESCTO_PE            NUMERIC(15,2),
  VR_CUSTO_ENTREGA_PE        NUMERIC(15,2),
  VALOR_RECEBER_PEDIDO_PE    NUMERIC(15,2),
  VALOR_TARIFA_ECOMMERCE_PE  NUMERIC(15,2),
  NUM_PEDVENDA_PE            VARCHAR(8),
  MOTIVO_CANCELAMENTO_PE     VARCHAR(255),
  ETIQ_STATUS_PE             VARCHAR(30),
  ETIQ_CONTEUDO_PE           BLOB SUB_TYPE BINARY,
  ETIQ_TIPO_PE               VARCHAR(30),
  TRACKING_NUMBER_PE         VARCHAR(60),
  PLP_NUMBER_PE              VARCHAR(60),
  PRIM_COD_CLASS_DEST_PE     VARCHAR(60),
  SEG_COD_CLASS_DEST_PE      VARCHAR(60),
  TERC_COD_CLASS_DEST_PE     VARCHAR(60),
  TRANSP_ID_PE               VARCHAR(60),
  TRANSP_NOME_PE             VARCHAR(100),
  LOGISTIC_STATUS_PE         VARCHAR(60),
  NF_ENVIADA_PE              CHAR(1),
  NF_AUTORIZADA_ENVIO_PE     CHAR(1),
  CHAVE_NFE_PE               VARCHAR(60),
  CONSTRAINT PK_E_PEDIDOS PRIMARY KEY (ID_PE),
  CONSTRAINT UK_E_PEDIDOS_PERFIL_NUM UNIQUE (ID_PERFIL_INTEGRACAO_PE, NUM_PEDIDO_PE)
);

CREATE INDEX IX_E_PEDIDOS_NUM_PEDVENDA ON E_PEDIDOS (NUM_PEDVENDA_PE);

/* Staged order lines. STATUS_PI: 'A' valid, 'I' SKU not found. */
CREATE TABLE E_PEDIDOS_ITENS (
  ID_PI              INTEGER NOT NULL,
  ID_PEDIDOS_PI      INTEGER NOT NULL,
  COD_PRODUTO_PI     VARCHAR(60),
  SKU_PI             VARCHAR(60),
  COD_VARIACAO_PI    VARCHAR(60),
  ITEM_ID_PI         VARCHAR(255),
  QTDE_PI            NUMERIC(15,4),
  PRECO_PI           NUMERIC(15,2),
  PRECO_ORIGINAL_PI  NUMERIC(15,2),
  STATUS_PI          CHAR(1),
  SITUACAO_PI        VARCHAR(30),
  CONSTRAINT PK_E_PEDIDOS_ITENS PRIMARY KEY (ID_PI),
  CONSTRAINT FK_E_PEDIDOS_ITENS_PEDIDO FOREIGN KEY (ID_PEDIDOS_PI)
    REFERENCES E_PEDIDOS (ID_PE) ON DELETE CASCADE
);

CREATE TABLE E_PEDIDOS_INFO_PAGAMENTO (
  ID_IP                     INTEGER NOT NULL,
  ID_E_PEDIDOS_IP           INTEGER NOT NULL,
  METODO_PAGAMENTO_IP       VARCHAR(60),
  DOCUMENTO_PROCESSADOR_IP  VARCHAR(30),
  BANDEIRA_CARTAO_IP        VARCHAR(60),
  ID_TRANSACAO_IP           VARCHAR(60),
  CONSTRAINT PK_E_PEDIDOS_INFO_PAGAMENTO PRIMARY KEY (ID_IP),
  CONSTRAINT FK_E_PEDIDOS_INFO_PAG_PEDIDO FOREIGN KEY (ID_E_PEDIDOS_IP)
    REFERENCES E_PEDIDOS (ID_PE) ON DELETE CASCADE
);

/* Marketplace order ids gathered under one staged row (a Mercado Livre
   pack). ID_PD is always written as 0, so the key is the pair. */
CREATE TABLE E_PEDIDOS_ORDERS (
  ID_PD            INTEGER,
  ID_E_PEDIDOS_PD  INTEGER NOT NULL,
  ID_ORDER_PD      VARCHAR(50) NOT NULL,
  CONSTRAINT PK_E_PEDIDOS_ORDERS PRIMARY KEY (ID_E_PEDIDOS_PD, ID_ORDER_PD),
  CONSTRAINT FK_E_PEDIDOS_ORDERS_PEDIDO FOREIGN KEY (ID_E_PEDIDOS_PD)
    REFERENCES E_PEDIDOS (ID_PE) ON DELETE CASCADE
);

/* Staged line -> sales order line. No foreign key to E_PEDIDOS_ITENS:
   SkyHub lines are linked with staged item 0. */
CREATE TABLE E_PEDIDOS_ITENS_ITENSPV (
  ID_II                  INTEGER NOT NULL,
  ID_E_PEDIDOS_ITENS_II  INTEGER,
  PEDIDO_II              VARCHAR(10),
  ITEM_II                VARCHAR(5),
  CONSTRAINT PK_E_PEDIDOS_ITENS_ITENSPV PRIMARY KEY (ID_II)
);

CREATE INDEX IX_E_PED_ITENS_ITENSPV_PED ON E_PEDIDOS_ITENS_ITENSPV (PEDIDO_II, ITEM_II);

/* ---------------------------------------------------------------------
   Products and stock
   --------------------------------------------------------------------- */

CREATE TABLE PRODUTO (
  COD_PR             VARCHAR(20) NOT NULL,
  DESC_PR            VARCHAR(100),
  DESC_ECOMMERCE_PR  VARCHAR(200),
  DESCNF_PR          VARCHAR(120),
  CNBM_PR            VARCHAR(10),
  PESOBRU_PR         NUMERIC(15,4),
  ALTURA_PR          NUMERIC(15,4),
  LARGURA_PR         NUMERIC(15,4),
  COMPRIMENTO_PR     NUMERIC(15,4),
  MARCA_PR           VARCHAR(10),
  CATEGORIA_PR       VARCHAR(10),
  LINHA_PR           VARCHAR(10),
  GRUPO_PR           VARCHAR(10),
  COLECAO_PR         VARCHAR(10),
  TAMANHO_PR         VARCHAR(10),
  TAM_INI_PR         VARCHAR(10),
  TAM_FIM_PR         VARCHAR(10),
  CONSTRAINT PK_PRODUTO PRIMARY KEY (COD_PR)
);

/* Standardisations of a product. BLOQUEIO_PP 'B' = blocked; it is tested
   with NOT IN ('B'), which a NULL never passes, hence NOT NULL. */
CREATE TABLE PADRONIZ_PRODUTO (
  PROD_PP            VARCHAR(20) NOT NULL,
  PADRONIZ_PP        VARCHAR(10) NOT NULL,
  DESC_PP            VARCHAR(60),
  DESC_ECOMMERCE_PP  VARCHAR(100),
  BLOQUEIO_PP        CHAR(1) DEFAULT 'N' NOT NULL,
  CONSTRAINT PK_PADRONIZ_PRODUTO PRIMARY KEY (PROD_PP, PADRONIZ_PP)
);

/* Stock item: product + standardisation + size ("*" without sizes);
   CODIGO_PI is the seller's SKU. */
CREATE TABLE PROD_ITEM_ESTOQUE (
  ID_PI       INTEGER NOT NULL,
  CODIGO_PI   VARCHAR(60),
  PROD_PI     VARCHAR(20),
  PADRON_PI   VARCHAR(10),
  TAMANHO_PI  VARCHAR(10),
  CONSTRAINT PK_PROD_ITEM_ESTOQUE PRIMARY KEY (ID_PI)
);

CREATE INDEX IX_PROD_ITEM_ESTOQUE_CODIGO ON PROD_ITEM_ESTOQUE (CODIGO_PI);
CREATE INDEX IX_PROD_ITEM_ESTOQUE_PROD ON PROD_ITEM_ESTOQUE (PROD_PI, PADRON_PI, TAMANHO_PI);

/* Kit components; TAM_KT "*" = the size sold. */
CREATE TABLE PRODUTO_KIT (
  ID_PRODUTO_KT   VARCHAR(20) NOT NULL,
  ID_PADRONIZ_KT  VARCHAR(10) NOT NULL,
  PRODUTO_KT      VARCHAR(20) NOT NULL,
  PADRONIZ_KT     VARCHAR(10) NOT NULL,
  TAM_KT          VARCHAR(10) NOT NULL
);

CREATE INDEX IX_PRODUTO_KIT ON PRODUTO_KIT (ID_PRODUTO_KT, ID_PADRONIZ_KT);

/* Size substitution per product. */
CREATE TABLE PRODUTO_TAMANHO (
  PROD_PT       VARCHAR(20) NOT NULL,
  TAM_ORIG_PT   VARCHAR(10) NOT NULL,
  TAM_SUBST_PT  VARCHAR(10),
  CONSTRAINT PK_PRODUTO_TAMANHO PRIMARY KEY (PROD_PT, TAM_ORIG_PT)
);

/* Stock balances. GRADE_ES "**" = loose units, else a grid code (boxes). */
CREATE TABLE PROD_ESTOQUE (
  CODIGO_ES     INTEGER NOT NULL,
  FILIAL_ES     INTEGER,
  PROD_ES       VARCHAR(20),
  PADRON_ES     VARCHAR(10),
  MARCA_ES      VARCHAR(10),
  NUMERACAO_ES  VARCHAR(10),
  GRADE_ES      VARCHAR(10),
  QTDE_ES       NUMERIC(15,4),
  CONSTRAINT PK_PROD_ESTOQUE PRIMARY KEY (CODIGO_ES)
);

CREATE INDEX IX_PROD_ESTOQUE_PROD ON PROD_ESTOQUE (PROD_ES, PADRON_ES, NUMERACAO_ES);

/* Stock movements: entries ('E', pending quantity QTPEND_MV) and outputs
   ('S'). */
CREATE TABLE PROD_ESTOQUE_MOV (
  CODIGO_MV         INTEGER NOT NULL,
  DOCTO_MV          VARCHAR(20),
  DATA_MV           TIMESTAMP,
  ENTSAI_MV         CHAR(1),
  OBS_MV            VARCHAR(255),
  PROD_MV           VARCHAR(20),
  PADRON_MV         VARCHAR(10),
  MARCA_MV          VARCHAR(10),
  FILIAL_MV         INTEGER,
  NUMERACAO_MV      VARCHAR(10),
  GRADE_MV          VARCHAR(10),
  CODENT_MV         INTEGER,
  MULTIPLICADOR_MV  NUMERIC(15,4),
  QTDE_MV           NUMERIC(15,4),
  QTPEND_MV         NUMERIC(15,4),
  PRECO_MV          NUMERIC(15,2),
  USUARIO_MV        VARCHAR(20),
  CONSTRAINT PK_PROD_ESTOQUE_MOV PRIMARY KEY (CODIGO_MV)
);

CREATE INDEX IX_PROD_ESTOQUE_MOV_PROD ON PROD_ESTOQUE_MOV (PROD_MV, PADRON_MV, NUMERACAO_MV);
CREATE INDEX IX_PROD_ESTOQUE_MOV_DOCTO ON PROD_ESTOQUE_MOV (DOCTO_MV);

/* General code table: NUM_TA '22' sizes, '28' size grids, '70' brands. */
CREATE TABLE TABELA (
  NUM_TA   VARCHAR(3) NOT NULL,
  COD_TA   VARCHAR(10) NOT NULL,
  DESC_TA  VARCHAR(60),
  CONSTRAINT PK_TABELA PRIMARY KEY (NUM_TA, COD_TA)
);

/* ---------------------------------------------------------------------
   Listings
   --------------------------------------------------------------------- */

CREATE TABLE E_PRODUTOS (
  ID_EP                    INTEGER NOT NULL,
  ID_PERFIL_INTEGRACAO_EP  INTEGER,
  COD_PRODUTO_EP           VARCHAR(60),
  PRODUTO_EP               VARCHAR(20),
  PADRONIZ_EP              VARCHAR(10),
  STATUS_ECOMMERCE_EP      VARCHAR(30),
  INCREMENTO_ESTOQUE_EP    NUMERIC(15,4),
  CONSTRAINT PK_E_PRODUTOS PRIMARY KEY (ID_EP)
);

CREATE INDEX IX_E_PRODUTOS_PERFIL_COD ON E_PRODUTOS (ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP);

CREATE TABLE E_PRODUTOS_VARIACOES (
  ID_PV                      INTEGER NOT NULL,
  ID_E_PRODUTOS_PV           INTEGER,
  ID_PROD_ITEM_ESTOQUE_PV    INTEGER,
  COD_VARIACAO_ECOMMERCE_PV  VARCHAR(60),
  CONSTRAINT PK_E_PRODUTOS_VARIACOES PRIMARY KEY (ID_PV)
);

CREATE INDEX IX_E_PRODUTOS_VARIACOES_PROD ON E_PRODUTOS_VARIACOES (ID_E_PRODUTOS_PV);
CREATE INDEX IX_E_PRODUTOS_VARIACOES_COD ON E_PRODUTOS_VARIACOES (COD_VARIACAO_ECOMMERCE_PV);

/* ---------------------------------------------------------------------
   Stock publishing log
   --------------------------------------------------------------------- */

CREATE TABLE LOG_ATUALIZ_ESTOQUE_MP (
  ID_LE              INTEGER NOT NULL,
  GRUPO_PERFIL_LE    INTEGER,
  DATA_LE            TIMESTAMP,
  FUNCAO_CHAMADA_LE  VARCHAR(40),
  CONSTRAINT PK_LOG_ATUALIZ_ESTOQUE_MP PRIMARY KEY (ID_LE)
);

/* A stock item may be sold by two listings of one profile: no key. */
CREATE TABLE LOG_ATUALIZ_ESTOQUE_MP_ITENS (
  ID_LOG_LI                INTEGER NOT NULL,
  ID_PROD_ITEM_ESTOQUE_LI  INTEGER,
  QTDE_LI                  INTEGER,
  ID_PERFIL_LI             INTEGER
);

CREATE INDEX IX_LOG_ATUALIZ_ESTOQUE_ITENS ON LOG_ATUALIZ_ESTOQUE_MP_ITENS (ID_LOG_LI);

/* ---------------------------------------------------------------------
   Invoices
   --------------------------------------------------------------------- */

/* Issued invoices; TPNOTA_NS 'V' = sales invoice. */
CREATE TABLE NOTASAI (
  DOCTO_NS           VARCHAR(10) NOT NULL,
  SERIE_NS           VARCHAR(5) NOT NULL,
  FILIAL_NS          INTEGER NOT NULL,
  TPNOTA_NS          CHAR(1) NOT NULL,
  DTIMP_ETIQUETA_NS  TIMESTAMP,
  CHAVE_NFE_NS       VARCHAR(50),
  EMISSAO_NS         TIMESTAMP,
  VALOR_NS           NUMERIC(15,2),
  VRMERC_NS          NUMERIC(15,2),
  CONSTRAINT PK_NOTASAI PRIMARY KEY (FILIAL_NS, DOCTO_NS, SERIE_NS, TPNOTA_NS)
);

CREATE INDEX IX_NOTASAI_CHAVE ON NOTASAI (CHAVE_NFE_NS);

/* Invoice <-> sales order. */
CREATE TABLE NOTASAI_PEDVEND (
  NUMNOTA_NP    VARCHAR(10) NOT NULL,
  SERIENOTA_NP  VARCHAR(5) NOT NULL,
  FILIAL_NP     INTEGER NOT NULL,
  NUMPED_NP     VARCHAR(10) NOT NULL,
  CONSTRAINT PK_NOTASAI_PEDVEND PRIMARY KEY (FILIAL_NP, NUMNOTA_NP, SERIENOTA_NP, NUMPED_NP)
);

CREATE INDEX IX_NOTASAI_PEDVEND_PED ON NOTASAI_PEDVEND (NUMPED_NP);

/* Invoice items. */
CREATE TABLE ITENSNS (
  FILIAL_SA                INTEGER NOT NULL,
  DOCTO_SA                 VARCHAR(10) NOT NULL,
  SERIE_SA                 VARCHAR(5) NOT NULL,
  CFOP_SA                  VARCHAR(5),
  QTDE_SA                  NUMERIC(15,4),
  DESC_SA                  VARCHAR(120),
  ID_PROD_ITEM_ESTOQUE_SA  INTEGER
);

CREATE INDEX IX_ITENSNS_NOTA ON ITENSNS (FILIAL_SA, DOCTO_SA, SERIE_SA);

/* ---------------------------------------------------------------------
   Returns
   --------------------------------------------------------------------- */

/* RESOLVIDO_DE 'S' = settled. The open-returns selection tests
   RESOLVIDO_DE <> 'S', which a NULL never passes. */
CREATE TABLE E_DEVOLUCOES (
  ID_DE                    INTEGER NOT NULL,
  ID_PERFIL_INTEGRACAO_DE  INTEGER,
  NUM_DEVOLUCAO_DE         VARCHAR(60),
  NUM_PEDIDO_DE            VARCHAR(50),
  STATUS_DE                VARCHAR(60),
  RESOLVIDO_DE             CHAR(1),
  DATA_ATUALIZACAO_DE      TIMESTAMP,
  DATA_VENCIMENTO_DE       TIMESTAMP,
  COD_RASTREIO_DE          VARCHAR(60),
  MOTIVO_DE                VARCHAR(60),
  MOTIVO_TEXTO_DE          VARCHAR(500),
  CONTEUDO_DE              BLOB SUB_TYPE TEXT,
  VALOR_REEMBOLSO_DE       NUMERIC(15,2),
  VALOR_ANTES_DESCONTO_DE  NUMERIC(15,2),
  RAZAO_DISPUTA_DE         BLOB SUB_TYPE TEXT,
  RAZAO_DISPUTA_TEXTO_DE   BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_E_DEVOLUCOES PRIMARY KEY (ID_DE)
);

CREATE TABLE E_DEVOLUCOES_ITENS (
  ID_DI                  INTEGER NOT NULL,
  ID_DEVOLUCAO_DI        INTEGER NOT NULL,
  ITEM_ID_DI             VARCHAR(60),
  MODEL_ID_DI            VARCHAR(60),
  DESCRICAO_DI           VARCHAR(255),
  QTDE_DI                NUMERIC(15,4),
  PRECO_DI               NUMERIC(15,2),
  GERAR_ESTOQUE_PROD_DI  CHAR(1),
  CONSTRAINT PK_E_DEVOLUCOES_ITENS PRIMARY KEY (ID_DI)
);

CREATE INDEX IX_E_DEVOLUCOES_ITENS_DEV ON E_DEVOLUCOES_ITENS (ID_DEVOLUCAO_DI);

/* ---------------------------------------------------------------------
   Audit trail
   --------------------------------------------------------------------- */

/* Written by GRAVALOG: field CAMPO of the row CHAVE in table ARQ changed
   from VRANT to VRATU, made by USUARIO at DATA. ID gives the order of
   writing. */
CREATE TABLE LOG_ALTERACOES (
  ID       INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL,
  CHAVE    VARCHAR(30),
  ARQ      VARCHAR(30),
  CAMPO    VARCHAR(30),
  USUARIO  VARCHAR(20),
  DATA     TIMESTAMP,
  VRANT    VARCHAR(100),
  VRATU    VARCHAR(100),
  CONSTRAINT PK_LOG_ALTERACOES PRIMARY KEY (ID)
);

/* ---------------------------------------------------------------------
   Generators (each gen_id(<name>, 1) advances by one, outside
   transactions)
   --------------------------------------------------------------------- */

CREATE SEQUENCE COD_CLIENTE;
CREATE SEQUENCE ID_PEDVENDA_ECOMMERCE;
CREATE SEQUENCE ID_E_PEDIDOS_ITENS_ITENSPV;
CREATE SEQUENCE ID_E_PEDIDOS;
CREATE SEQUENCE ID_E_PEDIDOS_ITENS;
CREATE SEQUENCE GEN_E_PEDIDOS_INFO_PAGAMENTO_ID;
CREATE SEQUENCE GEN_E_DEVOLUCOES_ITENS_ID;
CREATE SEQUENCE GEN_LOG_ATUALIZ_ESTOQUE_MP_ID;
CREATE SEQUENCE PROD_ESTOQUE_MOV_CODIGO;

/* ---------------------------------------------------------------------
   Procedures
   --------------------------------------------------------------------- */

SET TERM ^ ;

/* Audit trail: one row per audited change. The lengths are the ones the
   callers cut to (key 30, values 100); a longer value raises
   "string right truncation". */
CREATE PROCEDURE GRAVALOG (
  CHAVE    VARCHAR(30),
  ARQ      VARCHAR(30),
  CAMPO    VARCHAR(30),
  USUARIO  VARCHAR(20),
  DATA     TIMESTAMP,
  VRANT    VARCHAR(100),
  VRATU    VARCHAR(100))
AS
BEGIN
  INSERT INTO LOG_ALTERACOES (CHAVE, ARQ, CAMPO, USUARIO, DATA, VRANT, VRATU)
  VALUES (:CHAVE, :ARQ, :CAMPO, :USUARIO, :DATA, :VRANT, :VRATU);
END^

/* Situation of a sales order, always one row:
     'C' every line cancelled (SIT_IT or STATUS_IT 'C'),
     'F' a sales invoice is linked to the order,
     'B' the order is blocked (BLOQUEIO_PV 'B'),
     'A' otherwise (open);
   NULL when no sales order has that number (empty staged value, FULL,
   SKUINV, CANCELAD). */
CREATE PROCEDURE SITUACAO_PEDIDO (
  PEDIDO  VARCHAR(10))
RETURNS (
  SITUACAO  CHAR(1))
AS
DECLARE VARIABLE BLOQUEIO CHAR(1);
DECLARE VARIABLE ENCONTRADO SMALLINT;
DECLARE VARIABLE LINHAS INTEGER;
DECLARE VARIABLE ATIVAS INTEGER;
BEGIN
  SITUACAO = NULL;
  ENCONTRADO = 0;
  FOR SELECT P.BLOQUEIO_PV FROM PEDVENDA P WHERE P.NUM_PV = :PEDIDO
      INTO :BLOQUEIO DO
    ENCONTRADO = 1;
  IF (ENCONTRADO = 1) THEN
  BEGIN
    SELECT COUNT(*),
           COALESCE(SUM(IIF(COALESCE(I.SIT_IT, '') <> 'C' AND COALESCE(I.STATUS_IT, '') <> 'C', 1, 0)), 0)
      FROM ITENSPV I
     WHERE I.PEDIDO_IT = :PEDIDO
      INTO :LINHAS, :ATIVAS;
    IF (LINHAS > 0 AND ATIVAS = 0) THEN
      SITUACAO = 'C';
    ELSE IF (EXISTS(SELECT 1
                      FROM NOTASAI_PEDVEND NP
                     INNER JOIN NOTASAI N ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = NP.SERIENOTA_NP
                                         AND N.FILIAL_NS = NP.FILIAL_NP AND N.TPNOTA_NS = 'V'
                     WHERE NP.NUMPED_NP = :PEDIDO)) THEN
      SITUACAO = 'F';
    ELSE IF (BLOQUEIO = 'B') THEN
      SITUACAO = 'B';
    ELSE
      SITUACAO = 'A';
  END
  SUSPEND;
END^

/* Description of a situation code, always one row (NULL for an unknown or
   NULL code). */
CREATE PROCEDURE SITUACAO_PEDIDO_DESC (
  SITUACAO  CHAR(1))
RETURNS (
  DESCRICAO  VARCHAR(20))
AS
BEGIN
  DESCRICAO = CASE SITUACAO
                WHEN 'A' THEN 'Aberto'
                WHEN 'F' THEN 'Faturado'
                WHEN 'C' THEN 'Cancelado'
                WHEN 'B' THEN 'Bloqueado'
                ELSE NULL
              END;
  SUSPEND;
END^

/* Number of pairs in a size grid description such as '1-2-3-3-2-1': the
   sum of every run of digits. Always one row; NULL for a NULL grid. */
CREATE PROCEDURE SOMA_GRADE (
  GRADE  VARCHAR(60))
RETURNS (
  RESULTADO  INTEGER)
AS
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE C CHAR(1);
DECLARE VARIABLE N INTEGER;
BEGIN
  RESULTADO = NULL;
  IF (GRADE IS NOT NULL) THEN
  BEGIN
    RESULTADO = 0;
    N = 0;
    I = 1;
    WHILE (I <= CHAR_LENGTH(GRADE)) DO
    BEGIN
      C = SUBSTRING(GRADE FROM I FOR 1);
      IF (C BETWEEN '0' AND '9') THEN
        N = N * 10 + CAST(C AS INTEGER);
      ELSE
      BEGIN
        RESULTADO = RESULTADO + N;
        N = 0;
      END
      I = I + 1;
    END
    RESULTADO = RESULTADO + N;
  END
  SUSPEND;
END^

SET TERM ; ^

/* ---------------------------------------------------------------------
   Fixed data
   --------------------------------------------------------------------- */

INSERT INTO CONFIG (ID_CF) VALUES (1);

INSERT INTO E_INTEGRACAO (ID_IN, DESC_IN, STATUS_IN) VALUES (1, 'SkyHub', 'A');
INSERT INTO E_INTEGRACAO (ID_IN, DESC_IN, STATUS_IN) VALUES (2, 'Mercado Livre', 'A');
INSERT INTO E_INTEGRACAO (ID_IN, DESC_IN, STATUS_IN) VALUES (3, 'Shopee', 'A');
INSERT INTO E_INTEGRACAO (ID_IN, DESC_IN, STATUS_IN) VALUES (4, 'Shein', 'A');
INSERT INTO E_INTEGRACAO (ID_IN, DESC_IN, STATUS_IN) VALUES (5, 'TikTok Shop', 'A');

COMMIT;
