-- How the account, questionnaire and section orders are written as XML when an order is signed:
-- one body template per body table with its statement, built on the batch envelope and the order
-- header every order shares (ORDER_HEADER), and the document's questionnaires and sections,
-- each a template with a statement of its own. Order 01's list holds the account's sections,
-- numbered, not securities: it has a lines template of its own in place of SEC_LINES. Every
-- field tag is named after its column, so the same templates load a written order back. The
-- transfer variants 30, 31, 13/0 and 13/1 are written as order 10 is (its template and
-- statement, where the installation has them).
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (21001, 'ANKETS', 1, '1', 'ANKXML',
     '<#TEMPLATE name=ANKET node=ANKET table=ankets allrecord=TRUE>'),
    (21002, 'ANKET', 1, '1', null,
     '<ANKET><#anket_id><#f_or_p><#person_c><#name><#short_name><#latin_name><#inn><#kpp><#ogrn_code><#country_c><#jury_addr><#post_addr><#telephone><#fax><#e_mail></ANKET>'),
    (21003, 'O90_SECTIONS', 1, '1', 'O90SXML',
     '<#TEMPLATE name=O90_SECTION node=SECTION table=o90_sections allrecord=TRUE>'),
    (21004, 'O90_SECTION', 1, '1', null,
     '<SECTION><#section_id><#section_co><#change><#anket_id></SECTION>'),
    (21005, 'O01_SEC_LINES', 1, '1', 'O01SECXML',
     '<#TEMPLATE name=O01_SEC_LINE node=SEC table=order_sec allrecord=TRUE>'),
    (21006, 'O01_SEC_LINE', 1, '1', null, '<SEC><#sec_id><#section_code></SEC>'),
    (21010, 'ORDER01', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER01><#contr_num><#contr_date type=DATE><#account_t><#dp_is_oper><#corr_code><#trans_not><#person_c><#change><#TEMPLATE name=ANKETS><#TEMPLATE name=O01_SEC_LINES></ORDER01>'),
    (21020, 'ORDER02', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER02><#deponent_c><#depo_acc_c><#base_on><#contract_n><#contract_d type=DATE></ORDER02>'),
    (21030, 'ORDER03', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER03><#depo_acc_c><#section_c><#change><#person_c><#TEMPLATE name=ANKETS></ORDER03>'),
    (21050, 'ORDER05', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER05><#change><#person_c><#TEMPLATE name=ANKETS></ORDER05>'),
    (21060, 'ORDER06', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER06><#change><#person_c><#TEMPLATE name=ANKETS></ORDER06>'),
    (21090, 'ORDER90', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER90><#depo_acc_c><#base_on><#TEMPLATE name=ANKETS><#TEMPLATE name=O90_SECTIONS></ORDER90>');

-- The statements: the header's columns and the body of one order (the writer puts the order's
-- doc_id in place of %d), its questionnaires and its sections in their order.
insert into sqls (sql_id, sql_str, description) values
    ('O01XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.contr_num, b.contr_date, b.account_t, b.dp_is_oper, b.corr_code, b.trans_not, b.person_c, b.change from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order01 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 01 в XML'),
    ('O02XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.deponent_c, b.depo_acc_c, b.base_on, b.contract_n, b.contract_d from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order02 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 02 в XML'),
    ('O03XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.depo_acc_c, b.section_c, b.change, b.person_c from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order03 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 03 в XML'),
    ('O05XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.change, b.person_c from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order05 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 05 в XML'),
    ('O06XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.change, b.person_c from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order06 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 06 в XML'),
    ('O90XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.depo_acc_c, b.base_on from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order90 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 90 в XML'),
    ('ANKXML', 'select anket_id, f_or_p, person_c, name, short_name, latin_name, inn, kpp, ogrn_code, country_c, jury_addr, post_addr, telephone, fax, e_mail from ankets where doc_id = %d order by anket_id',
     'Анкеты поручения в XML'),
    ('O90SXML', 'select section_id, section_co, change, anket_id from o90_sections where doc_id = %d order by section_id',
     'Разделы поручения 90 в XML'),
    ('O01SECXML', 'select sec_id, section_code from order_sec where doc_id = %d order by sec_id',
     'Разделы счета поручения 01 в XML');

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (21011, 'O01XML', 'XML', 1), (21012, 'O01XML', 'XML', 1), (21013, 'O01XML', 'XML', 1),
    (21021, 'O02XML', 'XML', 1),
    (21031, 'O03XML', 'XML', 1), (21032, 'O03XML', 'XML', 1), (21033, 'O03XML', 'XML', 1),
    (21051, 'O05XML', 'XML', 1), (21052, 'O05XML', 'XML', 1), (21053, 'O05XML', 'XML', 1),
    (21054, 'O05XML', 'XML', 1),
    (21061, 'O06XML', 'XML', 1), (21062, 'O06XML', 'XML', 1),
    (21901, 'O90XML', 'XML', 1), (21902, 'O90XML', 'XML', 1), (21903, 'O90XML', 'XML', 1);
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select d.order_desc_id, s.sql_id, 'XML', 1
from order_descriptors d, sqls s
where d.order_desc_id in (21300, 21310, 21130, 21131) and s.sql_id = 'O10XML';

update order_descriptors set xml_template_id = 21010 where order_desc_id in (21011, 21012, 21013);
update order_descriptors set xml_template_id = 21020 where order_desc_id = 21021;
update order_descriptors set xml_template_id = 21030 where order_desc_id in (21031, 21032, 21033);
update order_descriptors set xml_template_id = 21050
where order_desc_id in (21051, 21052, 21053, 21054);
update order_descriptors set xml_template_id = 21060 where order_desc_id in (21061, 21062);
update order_descriptors set xml_template_id = 21090 where order_desc_id in (21901, 21902, 21903);
update order_descriptors set xml_template_id =
    (select max(xml_template_id) from xml_templates where xml_template_name = 'ORDER10')
where order_desc_id in (21300, 21310, 21130, 21131);
