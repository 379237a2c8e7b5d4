-- Received reports of the depository: the header of each report (who made it, for whom, the
-- order it answers as the depository and the depositor numbered it), the periods of the lists
-- of electronic documents, the report forms that end an order of a type (rows come with the
-- directory updates; a null order type: every type) and the registrars' reports on accrued
-- securities. report_id, reference and order_doc_id come with the earlier pages.
alter table reports add column maker_code varchar(12);
alter table reports add column reciv_code varchar(12);
alter table reports add column person_code varchar(12);
alter table reports add column order_reg_no_sgd varchar(30);
alter table reports add column order_reg_date_sgd {datetime};
alter table reports add column order_reg_no varchar(30);
alter table reports add column order_t_id varchar(10);
alter table reports add column order_t_n varchar(254);
alter table reports add column sec_code varchar(12);
create index reports_report_id on reports (report_id, maker_code);

create table ed_lists (
    doc_id       integer primary key,
    period_start {datetime},
    period_end   {datetime}
);

create table terminal_reports (
    order_type_id varchar(10),
    report_form   varchar(10) not null
);
create index terminal_reports_form on terminal_reports (report_form, order_type_id);

create table restr_reports (
    doc_id      integer primary key,
    issuer_name varchar(254)
);
