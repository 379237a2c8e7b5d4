-- Orders 16/4, 17/4 and 17/5 as the new-document dialog offers them: their order types, a
-- descriptor for each page version (ids 24001 to 24004; of 16/4 the newer version active, the
-- older inactive so that a stored document keeps the page it was made with), the pages of
-- each and the statement that copies the order row. The types are offered: 321 writes their
-- files and the same templates load them back.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('16/4', 3, 'Y', 'ORDER', 'Поручение на регулярное перечисление денежных средств'),
    ('17/4', 3, 'Y', 'ORDER', 'Поручение по сделке с залогом ценных бумаг (списание)'),
    ('17/5', 3, 'Y', 'ORDER', 'Поручение по сделке с залогом ценных бумаг (зачисление)');

insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (24001, '16/4', 'N', 'order164'),
    (24002, '16/4', 'Y', 'order164'),
    (24003, '17/4', 'Y', 'order174'),
    (24004, '17/5', 'Y', 'order174');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (24001, 'regform', 1), (24001, '164_1', 2), (24001, 'history', 3), (24001, 'files', 4), (24001, 'reports', 5),
    (24002, 'regform', 1), (24002, '164_2', 2), (24002, 'history', 3), (24002, 'files', 4), (24002, 'reports', 5),
    (24003, 'regform', 1), (24003, '174_1', 2), (24003, 'history', 3), (24003, 'files', 4), (24003, 'reports', 5),
    (24004, 'regform', 1), (24004, '175_1', 2), (24004, 'history', 3), (24004, 'files', 4), (24004, 'reports', 5);

insert into sqls (sql_id, sql_str, description) values
    ('O164CPY', 'insert into %s (doc_id, bic, payment_su, facial_acc, period, deal_num, deal_date, currency_c, rep_form, bank_name, bank_city, bank_bic, bank_corr, inn, pay_name, pay_accoun, ow_acc_n1, ow_acc_n2, ow_addr1, ow_addr2, owner_inn, owner_iin, ow_acc, ow_swift, ow_bn_n1, ow_bn_n2, ow_bn_a1, ow_bn_a2, ow_b_swift, ow_b_bic, bank_acc_c, md_bn_n1, md_bn_n2, md_bn_a1, md_bn_a2, md_b_swift, md_b_bic) select %d, bic, payment_su, facial_acc, period, deal_num, deal_date, currency_c, rep_form, bank_name, bank_city, bank_bic, bank_corr, inn, pay_name, pay_accoun, ow_acc_n1, ow_acc_n2, ow_addr1, ow_addr2, owner_inn, owner_iin, ow_acc, ow_swift, ow_bn_n1, ow_bn_n2, ow_bn_a1, ow_bn_a2, ow_b_swift, ow_b_bic, bank_acc_c, md_bn_n1, md_bn_n2, md_bn_a1, md_bn_a2, md_b_swift, md_b_bic from %s where doc_id = %d', 'Копирование поручения 16/4'),
    ('O174CPY', 'insert into %s (doc_id, con_code, deal_num, deal_date, deponent3, base_acc, base_sec, deponent1, dep_acc_c, sec_c, deponent2, cor_acc_c, cor_sec_c, base_on) select %d, con_code, deal_num, deal_date, deponent3, base_acc, base_sec, deponent1, dep_acc_c, sec_c, deponent2, cor_acc_c, cor_sec_c, base_on from %s where doc_id = %d', 'Копирование поручения 17/4, 17/5');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (24001, 'O164CPY', 'CPY', 1),
    (24002, 'O164CPY', 'CPY', 1),
    (24003, 'O174CPY', 'CPY', 1),
    (24004, 'O174CPY', 'CPY', 1);
