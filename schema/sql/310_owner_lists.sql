-- Owner lists (order 62), order 63 and the corporate actions they answer. An owner list is the
-- header row ol_order62 of its document, its per-security rests ol_order62_rest and its
-- register lists ol_register_list; a register list holds shareholders, a shareholder its
-- security balances, a balance its blocked, frozen and storage-place rows (ol_blocked,
-- blocked_category 'BLK', 'FRZ', 'SPB'). A shareholder's identity documents, phones, party
-- codes and bank requisites are rows of the shared person tables with person_type 'O2' and
-- person_id its ol_shareholder_id; the owner directory's rows there have 'DO'.

-- Corporate actions: the action's report (rep_num, rep_date), its currency and, for an action
-- on one security that is not a share, that security; CalcRegList 'Y' when the depository
-- counts the registered list; transf_pro 'Y' when payments go through the nominee.
alter table ol_corp_actions add column calcreglist varchar(1);
alter table ol_corp_actions add column currency_code varchar(3);
alter table ol_corp_actions add column security_code varchar(12);
alter table ol_corp_actions add column rep_num varchar(30);
alter table ol_corp_actions add column rep_date {datetime};
alter table ol_corp_actions add column transf_pro varchar(1);
create index ol_corp_actions_doc on ol_corp_actions (doc_id);

-- Notices of a corporate action (report_id orders them: the newest is the highest) and the
-- securities each one names.
alter table ol_advice add column corp_action_id integer;
alter table ol_advice add column report_id integer;
alter table ol_advice add column reference varchar(30);
create index ol_advice_corp_action on ol_advice (corp_action_id, report_id);
create table ol_advice_secur (
    ol_secur_id        integer primary key,
    doc_id             integer,
    security_c         varchar(12)
);
create index ol_advice_secur_doc on ol_advice_secur (doc_id);

-- Received reports: the corporate action's reference and their number (order_doc_id, the
-- order they answer, comes with the order pages).
alter table reports add column report_id integer;
alter table reports add column reference varchar(30);

-- Balances of a corporate action: rest_type '1' the depo accounts' balances, '4' the pairs of
-- a security and its registration number (REG_NO).
create table ol_corp_action_rests (
    ol_carest_id           integer primary key,
    corp_action_id         integer,
    security_c             varchar(12),
    rest_type              varchar(1),
    depo_acc_c             varchar(35),
    reg_no                 varchar(40),
    rest                   {decimal(32, 14)}
);
create index ol_corp_action_rests_action on ol_corp_action_rests (corp_action_id, rest_type);

-- The header row of an owner list.
create table ol_order62 (
    doc_id                         integer primary key,
    corp_action_id                 integer,
    corporate_action_reference_qvt varchar(30),
    message_function               varchar(4),
    currency_code                  varchar(3),
    total_rest                     varchar(1000),
    account_code                   varchar(35),
    record_date                    {datetime}
);
create index ol_order62_reference on ol_order62 (corporate_action_reference_qvt);

-- Order 63 of a corporate action.
create table order63 (
    doc_id    integer primary key,
    reference varchar(30)
);
create index order63_reference on order63 (reference);

-- Per-security rests of an owner list.
create table ol_order62_rest (
    ol_order62_rest_id integer primary key,
    doc_id             integer,
    security_code      varchar(12),
    short_name         varchar(120),
    state_regi         varchar(40),
    isin_code          varchar(12),
    rest               {decimal(32, 14)},
    opened             {decimal(32, 14)},
    rested             {decimal(32, 14)},
    added              {decimal(32, 14)},
    deleted            {decimal(32, 14)},
    total              {decimal(32, 14)}
);
create index ol_order62_rest_doc on ol_order62_rest (doc_id);

create table ol_register_list (
    ol_register_id         integer primary key,
    doc_id                 integer,
    register_list_category varchar(3)
);
create index ol_register_list_doc on ol_register_list (doc_id);

-- A shareholder of a register list: sh_dtl_code the owner's code in the owner directory,
-- shareholder_code unique within the list; the rouble requisites live in the row itself.
-- "index" is a keyword of both databases and is always written quoted.
create table ol_shareholders (
    ol_shareholder_id    integer primary key,
    ol_register_id       integer,
    "index"              varchar(10),
    sh_dtl_code          varchar(25),
    shareholder_code     varchar(20),
    shareholder_category varchar(3),
    object_name          varchar(254),
    individual_or_entity varchar(4),
    tax_status_code      varchar(10),
    inn                  varchar(12),
    account_type         varchar(10),
    account_code         varchar(35),
    change_anket         varchar(1),
    change_bank_prop     varchar(1),
    add_info             varchar(254),
    authorization_info   varchar(254),
    payment_from_nominee varchar(1),
    pay_name             varchar(254),
    pay_inn              varchar(12),
    pay_add_info         varchar(254),
    bank_name            varchar(254),
    bank_city            varchar(120),
    ruic                 varchar(9),
    bank_corr_code       varchar(20),
    pay_account_code     varchar(20),
    tm_tax_type          varchar(4),
    tm_pay_type          varchar(4),
    tm_acc_type          varchar(4),
    tm_own_status        varchar(4),
    -- the owner's data, copied from and into the owner directory (rd_owner_list)
    name                 varchar(255),
    short_name           varchar(254),
    manager_info         varchar(254),
    iin                  varchar(6),
    ogrn                 varchar(13),
    kpp                  varchar(9),
    okpo                 varchar(10),
    ssn                  varchar(11),
    country              varchar(3),
    address              varchar(254),
    email                varchar(80),
    post_name            varchar(254),
    post_country         varchar(3),
    post_index           varchar(10),
    post_address         varchar(254),
    nonresident_type     varchar(10),
    -- the depo account's data (rd_owner_account)
    tax_exempt_indicator varchar(3),
    tax_narrative        varchar(255)
);
create index ol_shareholders_register on ol_shareholders (ol_register_id);

create table ol_sec_balances (
    ol_sec_balance_id         integer primary key,
    ol_shareholder_id         integer,
    proprietary_security_code varchar(12),
    state_reg_num             varchar(40),
    ps_issuer                 varchar(254),
    isin_identifier           varchar(12),
    short_name                varchar(120),
    total_quantity            {decimal(32, 14)}
);
create index ol_sec_balances_shareholder on ol_sec_balances (ol_shareholder_id);

create table ol_blocked (
    ol_blocked_id     integer primary key,
    ol_sec_balance_id integer,
    blocked_category  varchar(3),
    blocked_quantity  {decimal(32, 14)},
    order_reg_num     varchar(30),
    block_type_code   varchar(10)
);
create index ol_blocked_balance on ol_blocked (ol_sec_balance_id);

-- The exemption's document as the owner directory keeps it (rd_tax_exemption).
create table ol_tax_exempts (
    ol_tax_exempt_id       integer primary key,
    ol_shareholder_id      integer,
    tax_document_type_code varchar(4),
    narrative              varchar(254),
    comment                varchar(254)
);
create index ol_tax_exempts_shareholder on ol_tax_exempts (ol_shareholder_id);

-- Shared person tables (see person_reg_docs): phones, party codes and bank requisites.
create table phones (
    phone_id    integer primary key,
    person_id   integer,
    person_type varchar(2),
    phone_type  varchar(10),
    phone_num   varchar(40)
);
create index phones_person on phones (person_id, person_type);

create table ol_codes (
    ol_codes_id integer primary key,
    person_id   integer,
    person_type varchar(2),
    id          varchar(35),
    scheme_name varchar(35),
    issuer      varchar(35)
);
create index ol_codes_person on ol_codes (person_id, person_type);


-- The kind of issue of a security ('SHAR' shares) as the owner lists read it.
alter table securities add column issue_type varchar(10);
create view v_qvt_securities as
select security_c, short_name, state_regi, isin_code, issuer_code, issue_type
from securities;

-- The owner-list format rules of a notice (its "crpfield.dbf"): per block of the list, one code
-- for each kind of person ('M' required, 'B' required within its block, 'D' desirable, 'O'
-- optional, 'N' not to be filled); xmlpath_rel_field maps a block's XML path to the database
-- field that carries it.
create table ol_advice_fields (
    ol_field_id        integer primary key,
    doc_id             integer,
    block_name         varchar(254),
    reg_field_         varchar(254),
    jury_res           varchar(1),
    pers_res           varchar(1),
    jury_nres          varchar(1),
    pers_nres          varchar(1)
);
create index ol_advice_fields_doc on ol_advice_fields (doc_id);
create table xmlpath_rel_field (
    xml_path   varchar(254) primary key,
    field_name varchar(60),
    table_name varchar(60)
);
