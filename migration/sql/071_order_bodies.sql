-- Orders: the header row of every order with the summary columns the document list shows,
-- and the body tables the summary is made from. Order editing owns the bodies and writes more
-- columns than these; the summary columns are derived and written only by the summary
-- fillers.

-- depz_with: 'Списание' or 'Зачисление'.
create table orders (
    doc_id         integer primary key,
    order_desc_id  integer,
    contr_d_id     varchar(25),
    createdate     timestamp,
    depo_acc_code  varchar(255),
    section_code   varchar(255),
    depz_with      varchar(10),
    contragent     varchar(255),
    sec_code_count varchar(255),
    secur_name     varchar(255),
    base           varchar(255),
    detalisation   varchar(255)
);

-- The securities of an order, in the order of sec_dir.
create table order_sec (
    doc_id       integer,
    sec_dir      integer,
    sec_code     varchar(12),
    quantity     bigint,
    section_code varchar(20)
);
create index order_sec_doc on order_sec (doc_id);

create table order01 (
    doc_id     integer primary key,
    contr_num  varchar(25),
    contr_date timestamp,
    person_c   varchar(12)
);

create table order02 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    base_on    varchar(255),
    contract_n varchar(25),
    contract_d timestamp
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

-- Orders 17/4 and 17/5 share this body.
create table order174 (
    doc_id    integer primary key,
    dep_acc_c varchar(20),
    sec_c     varchar(20),
    con_code  varchar(12),
    cor_acc_c varchar(20),
    cor_sec_c varchar(20),
    base_on   varchar(255)
);

create table order164 (
    doc_id     integer primary key,
    bic        varchar(9),
    payment_su varchar(255)
);

create table order35 (
    doc_id     integer primary key,
    dep_acc_c  varchar(20),
    sec_c      varchar(20),
    full_name  varchar(255),
    sender_cod varchar(12),
    sec_price  varchar(30),
    security_c varchar(12),
    security_q varchar(30)
);

-- Orders 36, 38 and 38/1.
create table order36 (
    doc_id     integer primary key,
    dep_acc_c  varchar(20),
    sec_c      varchar(20),
    recv_acc_c varchar(20),
    deponent_c varchar(12),
    full_name  varchar(255),
    sec_price  varchar(30),
    security_c varchar(12),
    security_q varchar(30)
);

create table order40 (
    doc_id     integer primary key,
    depo_acc_c varchar(20),
    section_c  varchar(20),
    rep_form   varchar(255),
    security_c varchar(12)
);

create table order4c (
    doc_id   integer primary key,
    rep_form varchar(255)
);

create table order70 (
    doc_id     integer primary key,
    undo_reg_n varchar(30),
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
create table ankets (
    doc_id   integer,
    person_c varchar(12)
);
create index ankets_doc on ankets (doc_id);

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
    based_date timestamp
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
    pay_sum   numeric(18, 2)
);
