-- Orders: the header row of every order with the summary columns the document list shows,
-- and the body tables the summary is made from. Order editing owns the bodies and writes more
-- columns than these; the summary columns are derived and written only by the summary
-- fillers. The bodies of the registrar orders and the report requests (order35, order36,
-- order40, order4c) are written whole with their pages, in 220.

-- depz_with: 'Списание' or 'Зачисление'. deposit_c and contrag_c: the participant codes of
-- the depositor and of the addressee; reg_n and reg_dt: the registration given by the
-- depository; signatur: the hexadecimal signature of the order's text; created_by: the user.
create table orders (
    doc_id         integer primary key,
    order_desc_id  integer,
    deposit_c      varchar(12),
    contrag_c      varchar(12),
    contr_d_id     varchar(25),
    createdate     {datetime},
    execute_dt     {datetime},
    expirat_dt     {datetime},
    reg_n          varchar(18),
    reg_dt         {datetime},
    description    varchar(255),
    signatur       varchar(200),
    created_by     integer,
    depo_acc_code  varchar(255),
    section_code   varchar(255),
    depz_with      varchar(10),
    contragent     varchar(255),
    sec_code_count varchar(255),
    secur_name     varchar(255),
    base           varchar(255),
    detalisation   varchar(255)
);

-- The securities lines of an order. sec_dir tells apart the lists of a page that keeps several
-- ('N', 'Y', 'C', 'D'; null for a page with one list); quantity is a number of pieces, kept as
-- its exact decimal text with '.'; sec_id numbers the lines of a list of sections.
-- order_sec_id only identifies a row for writing it back.
create table order_sec (
    order_sec_id {autoid},
    doc_id       integer default 0 not null,
    sec_dir      varchar(1),
    sec_code     varchar(12),
    quantity     varchar(34),
    depo_acc_c   varchar(20),
    discount_i   varchar(30),
    discount_o   varchar(30),
    max_cost     varchar(30),
    section_code varchar(20),
    sec_id       integer,
    certificate  varchar(30)
);
create index order_sec_doc on order_sec (doc_id);

create table order01 (
    doc_id     integer primary key,
    contr_num  varchar(25),
    contr_date {datetime},
    person_c   varchar(12)
);

create table order02 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    base_on    varchar(255),
    contract_n varchar(25),
    contract_d {datetime}
);

create table order03 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    person_c   varchar(12),
    section_c  varchar(20)
);

create table order05 (
    doc_id   integer primary key,
    person_c varchar(12)
);

create table order06 (
    doc_id   integer primary key,
    person_c varchar(12)
);

create table order07 (
    doc_id     integer primary key,
    destinatio varchar(255)
);
create table o07_pay_req_sec (
    doc_id     integer,
    security_c varchar(12),
    depo_acc_c varchar(20),
    section_co varchar(20)
);
create index o07_pay_req_sec_doc on o07_pay_req_sec (doc_id);
-- The payment requisites of an order 07, numbered by pay_req_id within the document;
-- prop_curr 'R' rouble, 'C' currency, 'D' deregistration.
create table o07_payment_req (
    doc_id     integer,
    pay_req_id integer,
    prop_curr  varchar(1),
    currency_c varchar(3),
    add_info   varchar(254),
    proper_cod varchar(30)
);
create index o07_payment_req_doc on o07_payment_req (doc_id);

-- Orders 17/4 and 17/5 share this body: the counterparty and its deal, the pledge account
-- (deponent3, base_acc, base_sec), the source (deponent1, dep_acc_c, sec_c) and the target
-- (deponent2, cor_acc_c, cor_sec_c) depo accounts and sections, and the basis.
create table order174 (
    doc_id    integer primary key,
    dep_acc_c varchar(20),
    sec_c     varchar(20),
    con_code  varchar(12),
    cor_acc_c varchar(20),
    cor_sec_c varchar(20),
    base_on   varchar(255),
    deal_num  varchar(16),
    deal_date {datetime},
    deponent3 varchar(12),
    base_acc  varchar(12),
    base_sec  varchar(17),
    deponent1 varchar(12),
    deponent2 varchar(12)
);

-- Order 16/4, regular payments of money: the sender's bank (bic: a BIK for roubles, a SWIFT
-- BIC otherwise) and account, the periodicity ('Q' on request, 'D' daily) and the amount, an
-- optional deal, and the receiver's rouble requisites (rep_form '2') or currency requisites
-- (rep_form '1') with the columns of o07_payment_req.
create table order164 (
    doc_id     integer primary key,
    bic        varchar(11),
    -- Amounts are kept as exact decimal texts ("1500.50"); see RegisterSqliteFunctions.
    payment_su {decimal(15, 2)},
    facial_acc varchar(35),
    period     varchar(1),
    deal_num   varchar(16),
    deal_date  {datetime},
    currency_c varchar(3),
    rep_form   varchar(1) default '1',
    bank_name  varchar(120),
    bank_city  varchar(35),
    bank_bic   varchar(9),
    bank_corr  varchar(20),
    inn        varchar(12),
    pay_name   varchar(160),
    pay_accoun varchar(20),
    ow_acc_n1  varchar(35),
    ow_acc_n2  varchar(35),
    ow_addr1   varchar(35),
    ow_addr2   varchar(35),
    owner_inn  varchar(12),
    owner_iin  varchar(12),
    ow_acc     varchar(35),
    ow_swift   varchar(11),
    ow_bn_n1   varchar(35),
    ow_bn_n2   varchar(35),
    ow_bn_a1   varchar(35),
    ow_bn_a2   varchar(35),
    ow_b_swift varchar(11),
    ow_b_bic   varchar(9),
    bank_acc_c varchar(35),
    md_bn_n1   varchar(35),
    md_bn_n2   varchar(35),
    md_bn_a1   varchar(35),
    md_bn_a2   varchar(35),
    md_b_swift varchar(11),
    md_b_bic   varchar(9)
);

-- The cancel order: the outgoing number, date, type, registration number and date of the
-- order it cancels.
create table order70 (
    doc_id     integer primary key,
    contr_d_id varchar(18),
    createdate {datetime},
    undo_type  varchar(8),
    undo_reg_n varchar(30),
    undo_date  {datetime},
    base_on    varchar(255)
);

create table order90 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    base_on    varchar(255)
);
create table o90_sections (
    doc_id     integer,
    section_co varchar(20)
);
create index o90_sections_doc on o90_sections (doc_id);
-- The questionnaires of an order, numbered by anket_id within the document: f_or_p 'J' a legal
-- entity, 'I' an individual; person_c the person's code in the persons directory, whose
-- questionnaire columns have the same names.
create table ankets (
    doc_id          integer not null,
    anket_id        integer not null,
    f_or_p          varchar(1),
    person_c        varchar(12),
    latin_name      varchar(60),
    country_c       varchar(2),
    region_c        varchar(4),
    num_reg         varchar(21),
    docum_type      varchar(1),
    docum_ser       varchar(10),
    inn             varchar(12),
    iin             varchar(6),
    own_bic         varchar(9),
    rat_o_date      {datetime},
    who_r_out       varchar(35),
    registr_c       varchar(20),
    regist_dat      {datetime},
    regist_org      varchar(120),
    jury_addr       varchar(120),
    post_addr       varchar(120),
    telephone       varchar(60),
    fax             varchar(60),
    swift           varchar(11),
    e_mail          varchar(60),
    cor_rur         varchar(120),
    bank_name       varchar(120),
    mrc_name        varchar(120),
    corr_bank       varchar(60),
    corr_fil        varchar(60),
    bic             varchar(11),
    cor_val         varchar(120),
    fc_bank_n       varchar(120),
    fc_mrc_n        varchar(120),
    fc_corr_b       varchar(60),
    fc_corr_f       varchar(60),
    fc_bic          varchar(11),
    license_n       varchar(30),
    license_d       {datetime},
    license_o       varchar(120),
    serv_place      varchar(1),
    client_typ      varchar(2),
    ogrn_code       varchar(13),
    ogrn_date       {datetime},
    cor_inn         varchar(12),
    bank_city       varchar(35),
    sector_c        varchar(8),
    name            text,
    org_form        text,
    full_latin_name text,
    cor_name        text,
    add_info        text,
    short_name      varchar(60),
    kpp             varchar(9),
    constraint ankets_key primary key (doc_id, anket_id)
);

create table order91 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    section_co varchar(20),
    base_on    varchar(255)
);

-- Transfers between accounts: orders 10, 11, 12, 13, 16, 20, 30, 31 and their variants.
create table order10 (
    doc_id     integer primary key,
    dep_acc_c  varchar(20),
    sec_c      varchar(20),
    corr_code  varchar(12),
    deponent_c varchar(12),
    loro_acc_c varchar(20),
    loro_sec_c varchar(20),
    cor_acc_c  varchar(20),
    cor_sec_c  varchar(20),
    garb       varchar(255),
    base_on    varchar(255),
    based_numb varchar(25),
    based_date {datetime}
);

-- Transfers against payment: orders 16/2, 16/3 and 17/x.
create table order170 (
    doc_id    integer primary key,
    dep_acc_c varchar(20),
    sec_c     varchar(20),
    cor_acc_c varchar(20),
    cor_sec_c varchar(20),
    con_code  varchar(12),
    base_on   varchar(255),
    -- Amounts are kept as exact decimal texts ("1500.50"); see RegisterSqliteFunctions.
    pay_sum   {decimal(18, 2)}
);

-- The documents an order is based on (orders 35, 36, 37, 38): the kind by the depository's
-- code and its PARTAD code (dictionary 'BASE' of v_partad_dicts), the name the user typed for
-- a kind without a fixed name, the number and date of the document. doc_num and doc_date are
-- kept from earlier databases; nothing reads them.
create table order_doc_bases (
    order_doc_base_id integer primary key,
    doc_id            integer,
    doc_name          varchar(128),
    doc_num           varchar(30),
    doc_date          {datetime},
    qvt_code          varchar(4),
    partad_code       varchar(4),
    ddoc_num          varchar(25),
    ddoc_date         {datetime}
);
create index order_doc_bases_doc on order_doc_bases (doc_id);

-- Registration documents of persons, told apart by person_type: 'O' the persons of an order
-- (person_id its doc_id), 'S', 'D', 'R' the parties of a transit document (person_id its
-- tranzit_doc_id), 'DR', 'DO', 'O2' the directories' and owner lists' persons.
create table person_reg_docs (
    person_reg_doc_id integer primary key,
    person_id         integer,
    person_type       varchar(2),
    doc_type          varchar(10),
    doc_num           varchar(30),
    doc_ser           varchar(20),
    doc_date          {datetime},
    org               varchar(255),
    doc_place         varchar(255),
    doc_type_name     varchar(255)
);
create index person_reg_docs_person on person_reg_docs (person_id, person_type);
