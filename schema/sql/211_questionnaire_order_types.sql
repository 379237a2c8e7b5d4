-- The order types of the account, questionnaire and section orders and of the transfer
-- variants 30, 31, 13/0 and 13/1 as the new-document dialog offers them: their codes (the
-- execution period of 3 days that a type without a row gets), a descriptor for every page
-- version (ids 21000 to 21999; the newest of a type active, the older ones inactive so that a
-- stored document keeps the page it was made with), the pages of each and the statements that
-- copy a document's body, questionnaires and sections. 31 and 13/1 are the depository's own:
-- inactive here, activated by the start-up's data fix at the depository's installation.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('01', 3, 'Y', 'ORDER', 'Открытие счета депо'),
    ('02', 3, 'Y', 'ORDER', 'Закрытие счета депо'),
    ('03', 3, 'Y', 'ORDER', 'Назначение оператора раздела счета депо'),
    ('05', 3, 'Y', 'ORDER', 'Анкета юридического лица'),
    ('06', 3, 'Y', 'ORDER', 'Анкета физического лица'),
    ('90', 3, 'Y', 'ORDER', 'Открытие разделов счета депо'),
    ('30', 3, 'Y', 'ORDER', 'Списание ценных бумаг со счета депо клиента'),
    ('31', 3, 'Y', 'ORDER', 'Списание ценных бумаг со счета депо клиента депозитарием'),
    ('13/0', 3, 'Y', 'ORDER', 'Перевод ценных бумаг по договору об отступном'),
    ('13/1', 3, 'Y', 'ORDER', 'Перевод ценных бумаг по договору об отступном депозитарием');

insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (21011, '01', 'N', 'order01'),
    (21012, '01', 'N', 'order01'),
    (21013, '01', 'Y', 'order01'),
    (21021, '02', 'Y', 'order02'),
    (21031, '03', 'N', 'order03'),
    (21032, '03', 'N', 'order03'),
    (21033, '03', 'Y', 'order03'),
    (21051, '05', 'N', 'order05'),
    (21052, '05', 'N', 'order05'),
    (21053, '05', 'N', 'order05'),
    (21054, '05', 'Y', 'order05'),
    (21061, '06', 'N', 'order06'),
    (21062, '06', 'Y', 'order06'),
    (21901, '90', 'N', 'order90'),
    (21902, '90', 'N', 'order90'),
    (21903, '90', 'Y', 'order90'),
    (21300, '30', 'Y', 'order10'),
    (21310, '31', 'N', 'order10'),
    (21130, '13/0', 'Y', 'order10'),
    (21131, '13/1', 'N', 'order10');

insert into order_views (order_desc_id, editor_uid, page_number) values
    (21011, 'regform', 1), (21011, '01_1', 2), (21011, 'history', 3), (21011, 'files', 4), (21011, 'reports', 5),
    (21012, 'regform', 1), (21012, '01_2', 2), (21012, 'history', 3), (21012, 'files', 4), (21012, 'reports', 5),
    (21013, 'regform', 1), (21013, '01_3', 2), (21013, 'history', 3), (21013, 'files', 4), (21013, 'reports', 5),
    (21021, 'regform', 1), (21021, '02_1', 2), (21021, 'history', 3), (21021, 'files', 4), (21021, 'reports', 5),
    (21031, 'regform', 1), (21031, '03_1', 2), (21031, 'history', 3), (21031, 'files', 4), (21031, 'reports', 5),
    (21032, 'regform', 1), (21032, '03_2', 2), (21032, 'history', 3), (21032, 'files', 4), (21032, 'reports', 5),
    (21033, 'regform', 1), (21033, '03_3', 2), (21033, 'history', 3), (21033, 'files', 4), (21033, 'reports', 5),
    (21051, 'regform', 1), (21051, '05_1', 2), (21051, 'history', 3), (21051, 'files', 4), (21051, 'reports', 5),
    (21052, 'regform', 1), (21052, '05_2', 2), (21052, 'history', 3), (21052, 'files', 4), (21052, 'reports', 5),
    (21053, 'regform', 1), (21053, '05_3', 2), (21053, 'history', 3), (21053, 'files', 4), (21053, 'reports', 5),
    (21054, 'regform', 1), (21054, '05_4', 2), (21054, 'history', 3), (21054, 'files', 4), (21054, 'reports', 5),
    (21061, 'regform', 1), (21061, '06_1', 2), (21061, 'history', 3), (21061, 'files', 4), (21061, 'reports', 5),
    (21062, 'regform', 1), (21062, '06_2', 2), (21062, 'history', 3), (21062, 'files', 4), (21062, 'reports', 5),
    (21901, 'regform', 1), (21901, '90_1', 2), (21901, 'history', 3), (21901, 'files', 4), (21901, 'reports', 5),
    (21902, 'regform', 1), (21902, '90_2', 2), (21902, 'history', 3), (21902, 'files', 4), (21902, 'reports', 5),
    (21903, 'regform', 1), (21903, '90_3', 2), (21903, 'history', 3), (21903, 'files', 4), (21903, 'reports', 5),
    (21300, 'regform', 1), (21300, '30_1', 2), (21300, 'history', 3), (21300, 'files', 4), (21300, 'reports', 5),
    (21310, 'regform', 1), (21310, '31_1', 2), (21310, 'history', 3), (21310, 'files', 4), (21310, 'reports', 5),
    (21130, 'regform', 1), (21130, '130_1', 2), (21130, 'history', 3), (21130, 'files', 4), (21130, 'reports', 5),
    (21131, 'regform', 1), (21131, '131_1', 2), (21131, 'history', 3), (21131, 'files', 4), (21131, 'reports', 5);

-- Copying an order: the first statement of a descriptor copies the body (the manager formats
-- the body table and the two doc ids into it), the later ones the questionnaires and the
-- sections (the new and the source doc id); the securities lines the manager copies itself.
insert into sqls (sql_id, sql_str, description) values
    ('O01CPY', 'insert into %s (doc_id, contr_num, contr_date, account_t, dp_is_oper, corr_code, trans_not, section_1, section_2, section_3, section_4, person_c, change) select %d, contr_num, contr_date, account_t, dp_is_oper, corr_code, trans_not, section_1, section_2, section_3, section_4, person_c, change from %s where doc_id = %d', 'Копирование поручения 01'),
    ('O02CPY', 'insert into %s (doc_id, deponent_c, depo_acc_c, base_on, contract_n, contract_d) select %d, deponent_c, depo_acc_c, base_on, contract_n, contract_d from %s where doc_id = %d', 'Копирование поручения 02'),
    ('O03CPY', 'insert into %s (doc_id, depo_acc_c, section_c, change, person_c) select %d, depo_acc_c, section_c, change, person_c from %s where doc_id = %d', 'Копирование поручения 03'),
    ('O05CPY', 'insert into %s (doc_id, change, person_c) select %d, change, person_c from %s where doc_id = %d', 'Копирование поручения 05'),
    ('O06CPY', 'insert into %s (doc_id, change, person_c) select %d, change, person_c from %s where doc_id = %d', 'Копирование поручения 06'),
    ('O90CPY', 'insert into %s (doc_id, depo_acc_c, base_on) select %d, depo_acc_c, base_on from %s where doc_id = %d', 'Копирование поручения 90'),
    ('O30CPY', 'insert into %s (doc_id, dep_acc_c, sec_c, corr_code, deponent_c, loro_acc_c, loro_sec_c, cor_acc_c, cor_sec_c, garb, base_on, based_numb, based_date, loro_depon, ben_acc_c, ben_sec_c, ben_code, loro_depos) select %d, dep_acc_c, sec_c, corr_code, deponent_c, loro_acc_c, loro_sec_c, cor_acc_c, cor_sec_c, garb, base_on, based_numb, based_date, loro_depon, ben_acc_c, ben_sec_c, ben_code, loro_depos from %s where doc_id = %d', 'Копирование поручений 30, 31, 13/0 и 13/1'),
    ('ANKCPY', 'insert into ankets (doc_id, anket_id, f_or_p, person_c, latin_name, country_c, region_c, num_reg, docum_type, docum_ser, inn, iin, own_bic, rat_o_date, who_r_out, registr_c, regist_dat, regist_org, jury_addr, post_addr, telephone, fax, swift, e_mail, cor_rur, bank_name, mrc_name, corr_bank, corr_fil, bic, cor_val, fc_bank_n, fc_mrc_n, fc_corr_b, fc_corr_f, fc_bic, license_n, license_d, license_o, serv_place, client_typ, ogrn_code, ogrn_date, cor_inn, bank_city, sector_c, name, org_form, full_latin_name, cor_name, add_info, short_name, kpp) select %d, anket_id, f_or_p, person_c, latin_name, country_c, region_c, num_reg, docum_type, docum_ser, inn, iin, own_bic, rat_o_date, who_r_out, registr_c, regist_dat, regist_org, jury_addr, post_addr, telephone, fax, swift, e_mail, cor_rur, bank_name, mrc_name, corr_bank, corr_fil, bic, cor_val, fc_bank_n, fc_mrc_n, fc_corr_b, fc_corr_f, fc_bic, license_n, license_d, license_o, serv_place, client_typ, ogrn_code, ogrn_date, cor_inn, bank_city, sector_c, name, org_form, full_latin_name, cor_name, add_info, short_name, kpp from ankets where doc_id = %d', 'Копирование анкет поручения'),
    ('O90SCPY', 'insert into o90_sections (doc_id, section_id, section_co, change, anket_id) select %d, section_id, section_co, change, anket_id from o90_sections where doc_id = %d', 'Копирование разделов поручения 90');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (21011, 'O01CPY', 'CPY', 1), (21011, 'ANKCPY', 'CPY', 2),
    (21012, 'O01CPY', 'CPY', 1), (21012, 'ANKCPY', 'CPY', 2),
    (21013, 'O01CPY', 'CPY', 1), (21013, 'ANKCPY', 'CPY', 2),
    (21021, 'O02CPY', 'CPY', 1),
    (21031, 'O03CPY', 'CPY', 1), (21031, 'ANKCPY', 'CPY', 2),
    (21032, 'O03CPY', 'CPY', 1), (21032, 'ANKCPY', 'CPY', 2),
    (21033, 'O03CPY', 'CPY', 1), (21033, 'ANKCPY', 'CPY', 2),
    (21051, 'O05CPY', 'CPY', 1), (21051, 'ANKCPY', 'CPY', 2),
    (21052, 'O05CPY', 'CPY', 1), (21052, 'ANKCPY', 'CPY', 2),
    (21053, 'O05CPY', 'CPY', 1), (21053, 'ANKCPY', 'CPY', 2),
    (21054, 'O05CPY', 'CPY', 1), (21054, 'ANKCPY', 'CPY', 2),
    (21061, 'O06CPY', 'CPY', 1), (21061, 'ANKCPY', 'CPY', 2),
    (21062, 'O06CPY', 'CPY', 1), (21062, 'ANKCPY', 'CPY', 2),
    (21901, 'O90CPY', 'CPY', 1), (21901, 'ANKCPY', 'CPY', 2), (21901, 'O90SCPY', 'CPY', 3),
    (21902, 'O90CPY', 'CPY', 1), (21902, 'ANKCPY', 'CPY', 2), (21902, 'O90SCPY', 'CPY', 3),
    (21903, 'O90CPY', 'CPY', 1), (21903, 'ANKCPY', 'CPY', 2), (21903, 'O90SCPY', 'CPY', 3),
    (21300, 'O30CPY', 'CPY', 1),
    (21310, 'O30CPY', 'CPY', 1),
    (21130, 'O30CPY', 'CPY', 1),
    (21131, 'O30CPY', 'CPY', 1);
