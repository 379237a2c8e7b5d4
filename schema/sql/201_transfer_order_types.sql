-- The transfer order types the workstation offers from the start: their codes (a period of
-- three days, the period the store assumes for a type it does not know), an active descriptor
-- on the body table order10, and the pages of each: the registration form, the type's own page,
-- history, files and reports. A page UID is the order type without its slash and the version.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('10', 3, 'Y', 'ORDER', 'Перевод ценных бумаг между счетами депо'),
    ('10/2', 3, 'Y', 'ORDER', 'Перевод ценных бумаг со счета депо инициатора'),
    ('11', 3, 'Y', 'ORDER', 'Перевод ценных бумаг с междепозитарного счета депо инвестора'),
    ('12', 3, 'Y', 'ORDER', 'Перевод ценных бумаг на счет субдепозитария'),
    ('13', 3, 'Y', 'ORDER', 'Перевод ценных бумаг со счета депо клиента'),
    ('16', 3, 'Y', 'ORDER', 'Перевод ценных бумаг доверителя на счет депонента'),
    ('16/1', 3, 'Y', 'ORDER', 'Перевод ценных бумаг депонента на счет доверителя'),
    ('20', 3, 'Y', 'ORDER', 'Перевод ценных бумаг между разделами счета депо'),
    ('20/1', 3, 'Y', 'ORDER', 'Перевод ценных бумаг между разделами счета депо депонента'),
    ('20/2', 3, 'Y', 'ORDER', 'Перевод ценных бумаг между разделами счета депо (вариант 2)'),
    ('85', 3, 'Y', 'ORDER', 'Списание ценных бумаг со счета депо');
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (10100, '10', 'Y', 'order10'),
    (10102, '10/2', 'Y', 'order10'),
    (10110, '11', 'Y', 'order10'),
    (10120, '12', 'Y', 'order10'),
    (10130, '13', 'Y', 'order10'),
    (10160, '16', 'Y', 'order10'),
    (10161, '16/1', 'Y', 'order10'),
    (10200, '20', 'Y', 'order10'),
    (10201, '20/1', 'Y', 'order10'),
    (10202, '20/2', 'Y', 'order10'),
    (10850, '85', 'Y', 'order10');
insert into order_views (order_desc_id, editor_uid, page_number) values
    (10100, 'regform', 1), (10100, '10_1', 2), (10100, 'history', 3), (10100, 'files', 4), (10100, 'reports', 5),
    (10102, 'regform', 1), (10102, '102_1', 2), (10102, 'history', 3), (10102, 'files', 4), (10102, 'reports', 5),
    (10110, 'regform', 1), (10110, '11_1', 2), (10110, 'history', 3), (10110, 'files', 4), (10110, 'reports', 5),
    (10120, 'regform', 1), (10120, '12_1', 2), (10120, 'history', 3), (10120, 'files', 4), (10120, 'reports', 5),
    (10130, 'regform', 1), (10130, '13_1', 2), (10130, 'history', 3), (10130, 'files', 4), (10130, 'reports', 5),
    (10160, 'regform', 1), (10160, '16_1', 2), (10160, 'history', 3), (10160, 'files', 4), (10160, 'reports', 5),
    (10161, 'regform', 1), (10161, '161_1', 2), (10161, 'history', 3), (10161, 'files', 4), (10161, 'reports', 5),
    (10200, 'regform', 1), (10200, '20_1', 2), (10200, 'history', 3), (10200, 'files', 4), (10200, 'reports', 5),
    (10201, 'regform', 1), (10201, '201_1', 2), (10201, 'history', 3), (10201, 'files', 4), (10201, 'reports', 5),
    (10202, 'regform', 1), (10202, '202_1', 2), (10202, 'history', 3), (10202, 'files', 4), (10202, 'reports', 5),
    (10850, 'regform', 1), (10850, '85_1', 2), (10850, 'history', 3), (10850, 'files', 4), (10850, 'reports', 5);
