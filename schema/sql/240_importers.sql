-- What the importers of received documents write beyond the earlier tables: a received
-- directory update's row of s_update_log carries its number (always 1) and the time it was
-- received. The registration number, date and refusal of an order (orders.reg_n, reg_dt,
-- rejected) come with the order tables.
alter table s_update_log add column update_number integer;
alter table s_update_log add column create_date datetime;
