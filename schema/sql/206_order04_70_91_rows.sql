-- Orders 04, 70 and 91 as the new-document dialog offers them: their order types with the
-- execution period of 3 days that a type without a row gets, one active descriptor each (ids
-- 504, 570 and 591) and the pages the editor shows for it.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('04', 3, 'Y', 'ORDER', 'Анкета участника ТС'),
    ('70', 3, 'Y', 'ORDER', 'Прошу отменить поручение депо'),
    ('91', 3, 'Y', 'ORDER', 'Поручение по разделу счета депо');

insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (504, '04', 'Y', 'order04'),
    (570, '70', 'Y', 'order70'),
    (591, '91', 'Y', 'order91');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (504, 'regform', 1), (504, '04_1', 2), (504, 'history', 3), (504, 'files', 4),
    (504, 'reports', 5),
    (570, 'regform', 1), (570, '70_1', 2), (570, 'history', 3), (570, 'files', 4),
    (570, 'reports', 5),
    (591, 'regform', 1), (591, '91_1', 2), (591, 'history', 3), (591, 'files', 4),
    (591, 'reports', 5);

-- Copying an order 04 copies its questionnaire's columns (the manager formats the body table
-- and the two doc ids into the statement).
insert into sqls (sql_id, sql_str, description) values
    ('O04CPY', 'insert into %s (doc_id, change, partic_c, trsys_code, person_c, npartic_c, name, inn, jury_addr, post_addr, telephone, fax, swift, e_mail, serv_place, status) select %d, change, partic_c, trsys_code, person_c, npartic_c, name, inn, jury_addr, post_addr, telephone, fax, swift, e_mail, serv_place, status from %s where doc_id = %d', 'Копирование поручения 04');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values (504, 'O04CPY', 'CPY', 1);
