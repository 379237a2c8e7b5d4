-- The RZQ bank's depository documents kept as transit documents: the body of an administrative
-- document (a change of client or account details, a request for a statement) or of an
-- inventory document (an instruction to deliver or to receive securities), one row per transit
-- version, and the detail records the bodies refer to by their key pk. A reference of -1 means
-- the record was absent from the document read.

create table depo_order_adm (
    tranzit_doc_id              integer not null,
    dc                          varchar(3),
    form_code                   varchar(5),
    settlement_transaction_type varchar(4),
    account_dtls                integer,
    account_holder              integer,
    statement_type              varchar(4),
    requested_form_code         varchar(5),
    statement_date              {datetime},
    statement_start_date        {datetime},
    statement_end_date          {datetime},
    security_classification     varchar(4),
    security_name               varchar(120),
    security_classification_cfi varchar(6),
    financial_instrument_type   varchar(4),
    security_category           varchar(4),
    security_type               varchar(64),
    nominal_ccy_code            varchar(3),
    nominal_amount              {double},
    state_reg_num               varchar(32),
    serial_number               integer,
    state_reg_date              {datetime},
    isin_identifier             varchar(12),
    fraction_numerator          integer,
    fraction_denominator        integer,
    doc_link                    integer,
    section_type_code           varchar(5),
    section_type_name           varchar(68),
    initiating_party_role       varchar(4),
    initiating_party            integer,
    add_info                    varchar(254),
    proprietary_security_code   varchar(16),
    quantity                    {double},
    constraint depo_order_adm_key primary key (tranzit_doc_id)
);

create table depo_order_inv (
    tranzit_doc_id              integer not null,
    dc                          varchar(3),
    form_code                   varchar(5),
    settlement_transaction_type varchar(4),
    message_function            varchar(4),
    account_dtls                integer,
    account_holder              integer,
    trade_info                  integer,
    special_delivery            varchar(3),
    reregistration_dtls         varchar(4),
    settlement_system_method    varchar(3),
    transaction_type            varchar(4),
    security_classification     varchar(4),
    security_name               varchar(120),
    security_classification_cfi varchar(6),
    financial_instrument_type   varchar(4),
    security_category           varchar(4),
    security_type               varchar(64),
    nominal_ccy_code            varchar(3),
    nominal_amount              {double},
    state_reg_num               varchar(32),
    serial_number               integer,
    state_reg_date              {datetime},
    isin_identifier             varchar(12),
    fraction_numerator          integer,
    fraction_denominator        integer,
    block_indicator             varchar(3),
    block_type_code             varchar(4),
    block_type_narrative        varchar(64),
    settlement_amount_ccy_code  varchar(3),
    settlement_amount           {double},
    contragent_account          integer,
    contragent_party            integer,
    contragent_doc_link         integer,
    delivering_agent_account    integer,
    delivering_agent_party      integer,
    place_of_settlement_type    varchar(4),
    place_of_settlement_party   integer,
    receiving_agent_account     integer,
    receiving_agent_party       integer,
    pledgee_account             integer,
    pledgee_party               integer,
    initiating_party_role       varchar(4),
    initiating_party            integer,
    add_info                    varchar(254),
    proprietary_security_code   varchar(16),
    quantity                    {double},
    constraint depo_order_inv_key primary key (tranzit_doc_id)
);

create table depo_id (
    pk          {autoid},
    id          varchar(35),
    scheme_name varchar(4),
    issuer      varchar(100)
);

create table depo_account_dtls (
    pk                 {autoid},
    account_id         integer,
    section_code       varchar(35),
    section_name       varchar(100),
    sub_ledger_account varchar(35),
    account_status     varchar(35),
    account_type       varchar(2)
);

create table depo_entity_reg_dtls (
    pk                    {autoid},
    doc_type_code         varchar(4),
    narrative             varchar(100),
    reg_num               varchar(32),
    reg_doc_part          varchar(16),
    date_of_incorporation {datetime},
    reg_org               varchar(64)
);

create table depo_individual_document (
    pk            {autoid},
    doc_type_code varchar(2),
    narrative     varchar(64),
    doc_ser       varchar(16),
    doc_num       varchar(32),
    doc_date      {datetime},
    org           varchar(64),
    place         varchar(64)
);

-- person_code: the participant the party was taken from; not part of the document's XML.
create table depo_party_dtls (
    pk                   {autoid},
    name                 varchar(128),
    ogrn                 varchar(13),
    individual_or_entity varchar(4),
    resident_indicator   varchar(3),
    entity_reg_dtls      integer,
    individual_document  integer,
    person_code          varchar(12)
);

-- The identifiers of a party, in the order they were added.
create table depo_party_dtls_id (
    party_dtls integer not null,
    id         integer not null
);
create index depo_party_dtls_id_party on depo_party_dtls_id (party_dtls);

create table depo_trade_info (
    pk                  {autoid},
    common_reference    varchar(32),
    settlement_date     {datetime},
    trade_date          {datetime},
    deal_price_ccy_code varchar(3),
    deal_price_amount   {double}
);

create table depo_party_id_name (
    pk   {autoid},
    id   integer,
    name varchar(128)
);

create table depo_doc_link (
    pk           {autoid},
    out_doc_num  varchar(35),
    in_doc_num   varchar(35),
    out_doc_date {datetime},
    in_reg_date  {datetime}
);

create table depo_based_info (
    pk            {autoid},
    contract_code varchar(4),
    narrative     varchar(100),
    doc_num       varchar(35),
    doc_date      {datetime}
);

-- The bases of an inventory document: order_inv is the document's tranzit_doc_id.
create table depo_order_inv_based_info (
    order_inv  integer not null,
    based_info integer not null
);
create index depo_order_inv_based_info_order on depo_order_inv_based_info (order_inv);
