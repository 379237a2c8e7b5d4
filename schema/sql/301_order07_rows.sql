-- Order 07 as the new-document dialog offers it: its order type, a descriptor for each page
-- version (ids 23001 and 23002; the newer one active, the older inactive so that a stored
-- document keeps the page it was made with), the pages of each and the statement that copies
-- the order row (the manager copies the requisites and their lines itself). The type is
-- offered: 302 writes its file and the same templates load it back.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('07', 3, 'Y', 'ORDER', 'Регистрация банковских реквизитов для выплаты доходов');

insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (23001, '07', 'N', 'order07'),
    (23002, '07', 'Y', 'order07');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (23001, 'regform', 1), (23001, '07_1', 2), (23001, 'history', 3), (23001, 'files', 4), (23001, 'reports', 5),
    (23002, 'regform', 1), (23002, '07_2', 2), (23002, 'history', 3), (23002, 'files', 4), (23002, 'reports', 5);

insert into sqls (sql_id, sql_str, description) values
    ('O07CPY', 'insert into %s (doc_id, destinatio, change, person_cod, fixing_date, corporate_code) select %d, destinatio, change, person_cod, fixing_date, corporate_code from %s where doc_id = %d', 'Копирование поручения 07');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (23001, 'O07CPY', 'CPY', 1),
    (23002, 'O07CPY', 'CPY', 1);
