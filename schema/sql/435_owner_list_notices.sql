-- What the pages of a corporate-action notice show: the notice's caption (issuer, type of the
-- corporate action, fixing date, references, the fund), its list type and supplement, the
-- panels of a coupon, a meeting and dividends; its balances by rest type, details and the
-- bank requisites of the income's receivers; and the depository's dictionary of corporate
-- event types.

alter table ol_advice add column issuer_cod varchar(12);
alter table ol_advice add column issuer_nam varchar(254);
alter table ol_advice add column c_t_code varchar(4);
alter table ol_advice add column c_t_name varchar(254);
alter table ol_advice add column fixing_dat {datetime};
alter table ol_advice add column outer_refe varchar(30);
alter table ol_advice add column investment varchar(254);
alter table ol_advice add column r_d_code varchar(4);
alter table ol_advice add column r_d_name varchar(254);
alter table ol_advice add column add_rep_no varchar(30);
alter table ol_advice add column add_rep_da {datetime};
alter table ol_advice add column add_info varchar(2000);
alter table ol_advice add column applied varchar(1);
alter table ol_advice add column finish_dat {datetime};
alter table ol_advice add column registrar varchar(254);
-- a coupon (corp_add_t '1')
alter table ol_advice add column nominal {decimal(32, 14)};
alter table ol_advice add column nom_cur varchar(3);
alter table ol_advice add column pay_cur varchar(3);
alter table ol_advice add column coupon_no varchar(10);
alter table ol_advice add column coup_rate {decimal(32, 14)};
alter table ol_advice add column coup_size {decimal(32, 14)};
alter table ol_advice add column red_share {decimal(32, 14)};
alter table ol_advice add column red_amount {decimal(32, 14)};
alter table ol_advice add column pay_agent varchar(254);
alter table ol_advice add column plan_date {datetime};
alter table ol_advice add column block_date {datetime};
alter table ol_advice add column unblk_date {datetime};
-- a meeting (corp_add_t '2') and dividends (corp_add_t '3')
alter table ol_advice add column meet_date {datetime};
alter table ol_advice add column div_period varchar(254);
alter table ol_advice add column doc_receiv varchar(254);

alter table ol_advice_secur add column isin_code varchar(12);

-- The notice's details: a line of text each.
create table ol_advice_detl (
    ol_detl_id        integer primary key,
    doc_id            integer,
    detail            varchar(2000)
);
create index ol_advice_detl_doc on ol_advice_detl (doc_id);

-- The notice's balances: rest_type '1' balances on f_date (tf_date the time, '0' or none for
-- the end of the day), '2' encumbered ones, '3' credits awaiting clarification, '4' changes
-- by orders, '5' the undisclosed rest of an inter-depository account. profit_typ is a code of
-- display_values 'OL' 'profit_typ', whose text is a template of doc_num and doc_date.
create table ol_advice_rests (
    ol_rest_id        integer primary key,
    doc_id            integer,
    rest_type         varchar(1),
    depo_acc_c        varchar(12),
    security_c        varchar(12),
    short_name        varchar(120),
    state_regi        varchar(40),
    rest              {decimal(32, 14)},
    f_date            {datetime},
    tf_date           varchar(20),
    profit_typ        varchar(4),
    doc_num           varchar(30),
    doc_date          {datetime},
    display_va        varchar(254),
    contr_d_id        varchar(30),
    create_dat        {datetime},
    reg_no            varchar(30),
    qvt_date          {datetime},
    reestr_dat        varchar(30),
    reestr_ope        varchar(30),
    base_oper         varchar(254),
    contr_name        varchar(254),
    exec_date         {datetime},
    oper_code         varchar(10),
    quantity          {decimal(32, 14)},
    open_rest         {decimal(32, 14)},
    open_hrest        {decimal(32, 14)},
    open_nrest        {decimal(32, 14)},
    diff_rest         {decimal(32, 14)}
);
create index ol_advice_rests_doc on ol_advice_rests (doc_id, rest_type);

-- The bank requisites of the income's receivers, rouble (currency_c empty or 'RUB') or currency.
create table ol_advice_reqv (
    ol_reqv_id        integer primary key,
    doc_id            integer,
    depo_acc_c        varchar(12),
    pay_name          varchar(254),
    bank_name         varchar(254),
    pay_accoun        varchar(35),
    currency_c        varchar(3),
    bik               varchar(9),
    corr_accou        varchar(35),
    inn               varchar(12),
    swift             varchar(11)
);
create index ol_advice_reqv_doc on ol_advice_reqv (doc_id);

-- The depository's corporate event types (dictionary 'EVNT'): the program's code and the name.
create view v_partad_dict_evnt as
select qvt_code, partad_code, display_value
from partad_dicts
where partad_dict_id = 'EVNT' and in_use = 'Y';

-- The notice of consent names its corporate action by reference; corp_action_id is the one the
-- reference was picked for.
alter table as_advice add column corp_action_id integer;
