-- What the depository's check of an owner list reported, shareholder by shareholder: one row
-- per finding of a report (report_id; doc_id the filed report that carried it) for a corporate
-- action. result "E" is an error; shareholde the shareholder's code in the list, account_id and
-- account_ty its depo account, field_name and field_desc the field the finding is about;
-- processed "Y" once the user built a list from it.
create table ol_corp_action_cklst (
    ol_cacklst_id  integer primary key,
    corp_action_id integer,
    doc_id         integer,
    report_id      integer,
    result         varchar(1),
    shareholde     varchar(20),
    name           varchar(254),
    account_id     varchar(35),
    account_ty     varchar(10),
    error_code     varchar(10),
    error_text     varchar(254),
    field_name     varchar(60),
    field_desc     varchar(254),
    processed      varchar(1)
);
create index ol_corp_action_cklst_report on ol_corp_action_cklst (corp_action_id, report_id);
