-- The registrar orders and the report requests: the bodies their pages write, at the widths
-- the pages let a user type (wider columns of the summary fillers kept), and the directories
-- and views their lookups read. The directories own and fill the directory rows; these are
-- the columns the pages use, which the directories extend.

-- Orders 35, 35/1 and 37: securities received into a depo account (dep_acc_c of deponent_c)
-- from a sender (sender_cod, full_name, sr_acc_c) at a registrar or depository (reestr_cod) or
-- a settlement place known by its BIC (reestr_bic). doc_type .. doc3_date and base_on: the
-- basis documents; security_q: the quantity as the exact decimal text the page typed;
-- sec_price: the deal amount, exact; oper_mark, need_cvit, reciv_payment: 'Y' or 'N';
-- oper_mode: a key of o_oper_mode. The columns from person_bic on belong to the fourth page
-- version (deponent_bic as wide as person_bic, security_isin as securities.isin_code).
create table order35 (
    doc_id         integer primary key,
    dep_acc_c      varchar(20),
    deponent_c     varchar(12),
    sec_c          varchar(20),
    client_cod     varchar(12),
    reestr_cod     varchar(12),
    sender_cod     varchar(14),
    full_name      varchar(255),
    sr_acc_c       varchar(35),
    doc_type       varchar(40),
    doc_num        varchar(18),
    doc_date       {datetime},
    doc2_num       varchar(18),
    doc2_date      {datetime},
    doc3_num       varchar(18),
    doc3_date      {datetime},
    base_on        varchar(254),
    security_c     varchar(12),
    security_q     varchar(34),
    sec_price      {decimal(18, 2)},
    curr_code      varchar(3),
    oper_num       varchar(16),
    oper_date      {datetime},
    oper_mark      varchar(1),
    reestr_bic     varchar(11),
    oper_mode      varchar(1),
    need_cvit      varchar(1),
    add_info       varchar(254),
    reciv_payment  varchar(1),
    person_bic     varchar(11),
    pr_client_code varchar(14),
    pr_client_name varchar(254),
    pr_client_bic  varchar(11),
    pr_client_acc  varchar(35),
    deponent_bic   varchar(11),
    security_isin  varchar(12),
    client_name    varchar(254),
    client_bic     varchar(11),
    client_acc     varchar(35)
);

-- Orders 36, 38 and 38/1: securities delivered from a depo account (dep_acc_c of deponent_c)
-- to a receiver's account (is_account 'Y' when there is one, acc_type, recv_acc_c, full_name)
-- at a registrar or depository; recv_name .. recv_organ: the receiver's identity document;
-- promise_ch 'Y' pledged, 'N' free of obligations. fax and email are kept, not shown. The
-- columns from pr_jur_or_ind on belong to the fourth page version.
create table order36 (
    doc_id         integer primary key,
    dep_acc_c      varchar(20),
    deponent_c     varchar(12),
    sec_c          varchar(20),
    client_cod     varchar(25),
    reestr_cod     varchar(12),
    is_account     varchar(1),
    acc_type       varchar(2),
    recv_acc_c     varchar(35),
    full_name      varchar(255),
    recv_name      varchar(40),
    recv_num       varchar(18),
    recv_part      varchar(18),
    recv_date      {datetime},
    recv_organ     varchar(128),
    promise_ch     varchar(1),
    doc_type       varchar(40),
    doc_num        varchar(18),
    doc_date       {datetime},
    doc2_num       varchar(18),
    doc2_date      {datetime},
    doc3_num       varchar(18),
    doc3_date      {datetime},
    base_on        varchar(254),
    security_c     varchar(12),
    security_q     varchar(34),
    sec_price      {decimal(18, 2)},
    curr_code      varchar(3),
    oper_date      {datetime},
    reestr_bic     varchar(11),
    oper_mode      varchar(1),
    need_cvit      varchar(1),
    add_info       varchar(254),
    fax            varchar(30),
    email          varchar(50),
    pr_jur_or_ind  varchar(1),
    receiver_code  varchar(14),
    person_bic     varchar(11),
    pr_client_code varchar(14),
    pr_client_name varchar(254),
    pr_client_bic  varchar(11),
    pr_client_acc  varchar(35),
    deponent_bic   varchar(11),
    security_isin  varchar(12),
    client_name    varchar(254),
    client_bic     varchar(11),
    client_acc     varchar(35)
);

-- Report requests 40 to 48: rep_form the kind of request (a rep_form of o_rep_forms), the
-- period start_date .. end_date, period the periodicity ('0' once, '1' daily, '2' weekly, '3'
-- monthly; null when none is chosen), "full" the form of delivery ('N' paper, 'Y' e-mail, 'S'
-- SWIFT; quoted: a reserved word of the server), on_finish, dparam and make_trans 'Y' or
-- 'N', open_close a key of o_open_close (kept as a number, the directory's key is text),
-- section_t a place of service or, on orders 43 and 44, a section type, sec_list a key of
-- o_sec_list, quantity an exact decimal text.
create table order40 (
    doc_id                         integer primary key,
    rep_form                       varchar(255),
    start_date                     {datetime},
    end_date                       {datetime},
    period                         varchar(1),
    "full"                         varchar(1),
    on_finish                      varchar(1),
    dparam                         varchar(1),
    person_c                       varchar(12),
    open_close                     smallint,
    depo_acc_c                     varchar(20),
    section_t                      varchar(2),
    section_c                      varchar(20),
    security_c                     varchar(12),
    depos_code                     varchar(12),
    sec_list                       varchar(1),
    make_trans                     varchar(1),
    corporate_action_reference_qvt varchar(30),
    quantity                       varchar(34)
);

-- Order 4C, information on earlier orders, reports or operations: local the form of the
-- report ('N' paper, 'Y' e-mail, 'S' SWIFT); reg_no/reg_date an order's registration,
-- report_no/report_dat a report, depo_oper_/oper_date an operation, start_date .. inf_reps a
-- list over a period. The third person the reports go to (third_person 'Y') with its delivery
-- ('LETR' by registered letter).
create table order4c (
    doc_id       integer primary key,
    rep_form     varchar(255),
    local        varchar(1),
    reg_no       varchar(18),
    reg_date     {datetime},
    report_no    varchar(18),
    report_dat   {datetime},
    depo_oper_   varchar(18),
    oper_date    {datetime},
    start_date   {datetime},
    end_date     {datetime},
    orders_typ   varchar(8),
    reciv_code   varchar(12),
    out_form     varchar(5),
    inf_reps     varchar(1),
    third_person varchar(1),
    full_name    varchar(254),
    address      varchar(120),
    delivery     varchar(4),
    contact      varchar(120),
    telephone    varchar(60)
);

-- The kinds of request of each order type (order_desc_id: only for that descriptor; null: for
-- every descriptor of the type).
create table o_rep_forms (
    rep_form      varchar(4) not null,
    order_type    varchar(8) not null,
    version       integer,
    description   varchar(100),
    order_desc_id integer
);
create index o_rep_forms_type on o_rep_forms (order_type);

-- Which securities a report covers, open or closed accounts, the operation modes of a
-- registrar order and the kinds of a receiver's account.
create table o_sec_list (
    sec_list    varchar(1) primary key,
    description varchar(128)
);
create table o_open_close (
    open_close  varchar(50) primary key,
    description varchar(50)
);
create table o_oper_mode (
    oper_mode   varchar(1) primary key,
    description varchar(50)
);
create table o_account_type (
    account_type varchar(1) primary key,
    type_name    varchar(50)
);

-- The order types a request of order 4C may name.
create view q_order_codes as
select order_type_id, order_name from order_codes;

-- Counterparties at registrars and depositories (f_or_p 'LEGL' or 'INDV') and their
-- accounts, currencies, and the corporate actions a report request may name.
create table contragents (
    contragent_id integer primary key,
    person_code   varchar(14),
    short_name    varchar(120),
    name          varchar(254),
    bic           varchar(11),
    f_or_p        varchar(4)
);
create index contragents_code on contragents (person_code);
create table contragentaccounts (
    contragent_acc_id integer primary key,
    contragent_id     integer,
    person_code       varchar(14),
    account_code      varchar(35),
    account_type      varchar(4),
    security_c        varchar(12)
);
create index contragentaccounts_owner on contragentaccounts (contragent_id);
create table currencies (
    currency_code varchar(3) primary key,
    name          varchar(120)
);
create table ol_corp_actions (
    corp_action_id   integer primary key,
    doc_id           integer,
    reference        varchar(30),
    corp_action_code varchar(4),
    fixing_dat       {datetime},
    issuer_nam       varchar(254),
    issuer_cod       varchar(12),
    r_d_code         varchar(4),
    finish_dat       {datetime},
    tfinish_da       {datetime}
);
