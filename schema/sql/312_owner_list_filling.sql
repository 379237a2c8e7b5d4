-- What filling an owner list reads from a corporate action: the securities of its balances with
-- their names and registration numbers, and for rest_type '5' the quantity already disclosed
-- (open_rest); the securities a notice names; and the notice's terms for the payer's INN
-- (corp_add_t '2' or '3' with transf_pro 'N': the payer must be the owner).
alter table ol_corp_action_rests add column short_name varchar(120);
alter table ol_corp_action_rests add column state_regi varchar(40);
alter table ol_corp_action_rests add column open_rest {decimal(32, 14)};
alter table ol_advice_secur add column short_name varchar(120);
alter table ol_advice_secur add column state_regi varchar(40);
alter table ol_advice add column corp_add_t varchar(1);
alter table ol_advice add column transf_pro varchar(1);
