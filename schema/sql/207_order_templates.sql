-- How the order types seeded by 201 and 205 are written as XML when an order is signed: the
-- batch envelope, the order header, one body template per body table with its statement, and
-- the securities lines. The same templates map the file back onto the tables when an order is
-- loaded, so every field tag is named after its body column; the header's number and date are
-- read under names of their own (order_number, order_date), since order 70's body has columns
-- of those names.
--
-- A template that names its own statement (SEC_LINES) replaces the rows in effect: it comes
-- last in a body. node=NONE keeps the header out of the body when an order is loaded (the loader
-- reads ORDER_HEADER itself).
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template) values
    (100, 'BATCH', 1, '1', null,
     '<?xml version="1.0" encoding="Windows-1251"?><Batch><Documents_amount>1</Documents_amount><Document version="%d">%s</Document></Batch>'),
    (101, 'ORDER_HEADER', 1, '1', null,
     '<ORDER_HEADER><#order_t_id><#deposit_c><#contrag_c><#order_number tag=contr_d_id><#order_date tag=createdate type=DATE><#execute_dt type=DATETIME><#expirat_dt type=DATETIME></ORDER_HEADER>'),
    (102, 'SEC_LINES', 1, '1', 'OSECXML',
     '<#TEMPLATE name=SEC_LINE node=SEC table=order_sec allrecord=TRUE>'),
    (103, 'SEC_LINE', 1, '1', null,
     '<SEC><#sec_dir><#sec_code><#quantity></SEC>'),
    (104, 'ORDER04', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER04><#change><#partic_c><#trsys_code><#person_c><#npartic_c><#name><#inn><#jury_addr><#post_addr><#telephone><#fax><#swift><#e_mail><#serv_place><#status></ORDER04>'),
    (110, 'ORDER10', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER10><#deponent_c><#dep_acc_c><#sec_c><#corr_code><#cor_acc_c><#cor_sec_c><#loro_depon><#loro_depos><#loro_acc_c><#loro_sec_c><#ben_code><#ben_acc_c><#ben_sec_c><#garb><#base_on><#based_numb><#based_date type=DATE><#TEMPLATE name=SEC_LINES></ORDER10>'),
    (170, 'ORDER70', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER70><#contr_d_id><#createdate type=DATE><#undo_type><#undo_reg_n><#undo_date type=DATE><#base_on></ORDER70>'),
    (191, 'ORDER91', 1, '1', null,
     '<#TEMPLATE name=ORDER_HEADER node=NONE><ORDER91><#deponent_c><#depo_acc_c><#section_co><#base_on></ORDER91>');

-- The statements: the header's columns and the body of one order (the writer puts the order's
-- doc_id in place of %d), and its securities lines in the order they were entered.
insert into sqls (sql_id, sql_str, description) values
    ('O04XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.change, b.partic_c, b.trsys_code, b.person_c, b.npartic_c, b.name, b.inn, b.jury_addr, b.post_addr, b.telephone, b.fax, b.swift, b.e_mail, b.serv_place, b.status from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order04 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 04 в XML'),
    ('O10XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.deponent_c, b.dep_acc_c, b.sec_c, b.corr_code, b.cor_acc_c, b.cor_sec_c, b.loro_depon, b.loro_depos, b.loro_acc_c, b.loro_sec_c, b.ben_code, b.ben_acc_c, b.ben_sec_c, b.garb, b.base_on, b.based_numb, b.based_date from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order10 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение на перевод ценных бумаг в XML'),
    ('O70XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.contr_d_id, b.createdate, b.undo_type, b.undo_reg_n, b.undo_date, b.base_on from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order70 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 70 в XML'),
    ('O91XML', 'select od.order_type_id as order_t_id, o.deposit_c, o.contrag_c, o.contr_d_id as order_number, o.createdate as order_date, o.execute_dt, o.expirat_dt, b.deponent_c, b.depo_acc_c, b.section_co, b.base_on from orders o inner join order_descriptors od on od.order_desc_id = o.order_desc_id inner join order91 b on b.doc_id = o.doc_id where o.doc_id = %d',
     'Поручение 91 в XML'),
    ('OSECXML', 'select sec_dir, sec_code, quantity from order_sec where doc_id = %d order by order_sec_id',
     'Ценные бумаги поручения в XML');

insert into sql_descriptors (order_desc_id, sql_id, sql_type, num) values
    (504, 'O04XML', 'XML', 1),
    (570, 'O70XML', 'XML', 1),
    (591, 'O91XML', 'XML', 1),
    (10100, 'O10XML', 'XML', 1),
    (10102, 'O10XML', 'XML', 1),
    (10110, 'O10XML', 'XML', 1),
    (10120, 'O10XML', 'XML', 1),
    (10130, 'O10XML', 'XML', 1),
    (10160, 'O10XML', 'XML', 1),
    (10161, 'O10XML', 'XML', 1),
    (10200, 'O10XML', 'XML', 1),
    (10201, 'O10XML', 'XML', 1),
    (10202, 'O10XML', 'XML', 1),
    (10850, 'O10XML', 'XML', 1);

update order_descriptors set xml_template_id = 104 where order_desc_id = 504;
update order_descriptors set xml_template_id = 170 where order_desc_id = 570;
update order_descriptors set xml_template_id = 191 where order_desc_id = 591;
update order_descriptors set xml_template_id = 110
where order_desc_id in (10100, 10102, 10110, 10120, 10130, 10160, 10161, 10200, 10201, 10202,
                        10850);
