-- What the importers of received documents write beyond the earlier tables: a received
-- directory update's row of s_update_log carries its number (always 1) and the time it was
-- received. The registration number, date and refusal of an order (orders.reg_n, reg_dt,
-- rejected) come with the order tables.
alter table s_update_log add column update_number integer;
alter table s_update_log add column create_date datetime;

-- A received package no importer takes becomes a "Прочий документ" of the active order type
-- EXT_FILE, kept in "Неизвестные файлы".
insert into order_descriptors (order_desc_id, order_type_id, isactive) values (300, 'EXT_FILE', 'Y');
