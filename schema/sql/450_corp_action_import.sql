-- What the depository's notices and corporate-action reports bring into a corporate action:
-- its descriptor and requisites as the notice names them, the issuer's short name of a report,
-- the finish moment in the workstation's local time (cfinish_dat the day, ctfinish_da
-- "hh:mm:ss") and the event date of the notice's details.
alter table ol_corp_actions add column order_desc_id integer;
alter table ol_corp_actions add column outer_reference varchar(30);
alter table ol_corp_actions add column record_date {datetime};
alter table ol_corp_actions add column issuer_code varchar(12);
alter table ol_corp_actions add column issue_short_name varchar(254);
alter table ol_corp_actions add column cfinish_dat {datetime};
alter table ol_corp_actions add column ctfinish_da varchar(8);
alter table ol_corp_actions add column event_date {datetime};
create index ol_corp_actions_reference on ol_corp_actions (reference);

-- The corporate action's balances carry the notice's rest columns; compared "Y" once the clerk
-- checked a balance, rest_change "Y" when a checked one was changed by a later notice.
alter table ol_corp_action_rests add column compared varchar(1) default 'N';
alter table ol_corp_action_rests add column rest_change varchar(1) default 'N';
alter table ol_corp_action_rests add column f_date {datetime};
alter table ol_corp_action_rests add column tf_date varchar(20);
alter table ol_corp_action_rests add column profit_typ varchar(4);
alter table ol_corp_action_rests add column doc_num varchar(30);
alter table ol_corp_action_rests add column doc_date {datetime};
alter table ol_corp_action_rests add column display_va varchar(254);
alter table ol_corp_action_rests add column qvt_date {datetime};
alter table ol_corp_action_rests add column reestr_dat varchar(30);
alter table ol_corp_action_rests add column reestr_ope varchar(30);
alter table ol_corp_action_rests add column base_oper varchar(254);
alter table ol_corp_action_rests add column contr_name varchar(254);
alter table ol_corp_action_rests add column exec_date {datetime};
alter table ol_corp_action_rests add column oper_code varchar(10);
alter table ol_corp_action_rests add column quantity {decimal(32, 14)};

-- The notice's finish time as the depository wrote it and the action's currency.
alter table ol_advice add column order_desc_id integer;
alter table ol_advice add column tfinish_da varchar(8);
alter table ol_advice add column currency_c varchar(3);
-- The receivers' KPP, from the report on the registered list.
alter table ol_advice_reqv add column kpp varchar(9);

-- The securities of a report: up to 47 characters of codes and "...". Widened the same way on
-- both databases (the file database cannot change a column's type).
alter table reports rename column sec_code to sec_code_short;
alter table reports add column sec_code varchar(50);
update reports set sec_code = sec_code_short;
alter table reports drop column sec_code_short;
