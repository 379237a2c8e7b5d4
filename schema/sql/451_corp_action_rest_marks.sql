-- Balances of a corporate action as its notices bring them (the columns of a notice's balances)
-- and their marks: compared "Y" once the user checked the row; rest_change "Y" when a later
-- notice changed a row already compared.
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
alter table ol_corp_action_rests add column compared varchar(1) default 'N';
alter table ol_corp_action_rests add column rest_change varchar(1) default 'N';
