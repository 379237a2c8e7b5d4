-- Instructions to deliver and requests for information addressed to a registrar through the
-- depository: one body row per transit document version (tranzit_doc_id), the parties of the
-- version in pg_person_dtl_info (person_type 'S' and 'R' of an instruction, 'D' and 'C' of a
-- request; their identity documents in person_reg_docs with person_id = person_dtl_id), the
-- bases of a transfer in pg_based_info and the clients of a version-1 page in pg_client_info.
-- Page version 1 keeps quantity and the basis in the body; version 2 the quantity as an exact
-- decimal text with a fraction, the bases as rows. Numbers kept as text (quantity_bcd,
-- fraction_*) hold the program's decimal separator.
create table pg_insttodeliver (
    tranzit_doc_id       integer primary key,
    issuer_code          varchar(30),
    issuer_name          varchar(255),
    issue_code           varchar(12),
    security_type        varchar(4),
    issue_category       varchar(4),
    sec_type_name        varchar(120),
    nom_currency_code    varchar(3),
    nominal_value        {decimal(20, 6)},
    state_reg_num        varchar(20),
    state_reg_date       {datetime},
    isin_code            varchar(12),
    quantity             {decimal(20, 6)},
    quantity_bcd         varchar(34),
    fraction_numerator   varchar(34),
    fraction_denominator varchar(34),
    block_indicator      varchar(3),
    block_type           varchar(4),
    deal_currency_code   varchar(3),
    deal_amount          {decimal(20, 6)},
    based_type           varchar(2),
    based_type_str       varchar(255),
    based_num            varchar(25),
    based_date           {datetime},
    add_info             text
);

create table pg_reqforstatement (
    tranzit_doc_id       integer primary key,
    rep_form             varchar(4),
    issuer_code          varchar(30),
    issuer_name          varchar(255),
    issue_code           varchar(12),
    security_type        varchar(4),
    issue_category       varchar(4),
    sec_type_name        varchar(120),
    nom_currency_code    varchar(3),
    nominal_value        {decimal(20, 6)},
    state_reg_num        varchar(20),
    state_reg_date       {datetime},
    isin_code            varchar(12),
    quantity             {decimal(20, 6)},
    quantity_bcd         varchar(34),
    fraction_numerator   varchar(34),
    fraction_denominator varchar(34),
    block_indicator      varchar(3),
    block_type           varchar(4),
    deal_currency_code   varchar(3),
    deal_amount          {decimal(20, 6)},
    balance_date         {datetime},
    start_date           {datetime},
    end_date             {datetime},
    transaction_type     varchar(4),
    instr_to_deliver_id  varchar(15),
    in_doc_num           varchar(15),
    accept_date          {datetime},
    in_reg_date          {datetime},
    counterparty_code    varchar(12),
    counterparty         varchar(255),
    based_on             varchar(255),
    add_info             text
);

create table pg_person_dtl_info (
    person_dtl_id         integer primary key,
    tranzit_doc_id        integer not null,
    person_type           varchar(1) not null,
    person_code           varchar(12),
    person_name           varchar(255),
    account_number        varchar(35),
    owner_type            varchar(12),
    account_type          varchar(12),
    depo_account          varchar(35),
    ad_id                 varchar(35),
    ad_issuer             varchar(4),
    ad_scheme_name        varchar(4),
    ogrn                  varchar(13),
    country               varchar(2),
    postal_index          varchar(16),
    address               varchar(255),
    firm_or_person        varchar(6),
    reg_org               varchar(255),
    reg_num               varchar(35),
    date_of_incorporation {datetime},
    date_of_registration  {datetime},
    reg_doc_type          varchar(4),
    doc_type              varchar(4),
    doc_part              varchar(35),
    doc_num               varchar(35),
    who_r_out             varchar(255),
    rat_o_date            {datetime}
);
create index pg_person_dtl_info_doc on pg_person_dtl_info (tranzit_doc_id, person_type);

create table pg_based_info (
    based_info_id  integer primary key,
    tranzit_doc_id integer not null,
    contract_code  varchar(4),
    narrative      varchar(254),
    doc_num        varchar(25),
    doc_date       {datetime}
);
create index pg_based_info_doc on pg_based_info (tranzit_doc_id);

-- client_type 'S' or 'R'; client_id 1, 2, ... of the sender's clients and 201, 202, ... of the
-- receiver's once saved.
create table pg_client_info (
    tranzit_doc_id integer not null,
    client_type    varchar(1) not null,
    client_id      integer not null,
    client_code    varchar(12),
    client_name    varchar(255),
    agreement_num  varchar(35),
    account        varchar(35),
    constraint pg_client_info_key primary key (tranzit_doc_id, client_type, client_id)
);
