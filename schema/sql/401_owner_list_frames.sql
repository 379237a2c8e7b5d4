-- What the owner list's frames show and edit: the citizenship and birthday of an individual
-- shareholder (its residency check), the write-off order a row of securities in delivery
-- answers (number, date) and the storage place of a storage-place row (code and name), the
-- name of an encumbrance's kind; the corporate action's orders in delivery (rest_type '2'):
-- the order's date and number as the depository gives them.
alter table ol_shareholders add column nationality varchar(3);
alter table ol_shareholders add column birthday {datetime};
alter table ol_blocked add column order_num varchar(30);
alter table ol_blocked add column order_date {datetime};
alter table ol_blocked add column spb_code varchar(12);
alter table ol_blocked add column spb_name varchar(254);
alter table ol_blocked add column block_type_narrative varchar(254);
alter table ol_corp_action_rests add column create_dat {datetime};
alter table ol_corp_action_rests add column contr_d_id varchar(30);
