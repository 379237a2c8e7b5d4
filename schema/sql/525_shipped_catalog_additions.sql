-- Catalog rows the earlier seeds lacked, each statement adding only what the database lacks:
-- the start-up check runs this family again on every database (UpdateShippedCatalog), so one
-- made by an earlier program gets them too.
--
-- The kind of a received file no importer takes, in words, for its page and the list of other
-- documents; not in use, so no dialog offers it for a new document.
insert into order_codes (order_type_id, in_use, order_name)
select 'EXT_FILE', 'N', 'Неизвестный документ'
where not exists (select 1 from order_codes where order_type_id = 'EXT_FILE');

-- The copy statements of the orders whose body is one row of their body table and which had
-- none: the transfer orders on order10 (10, 10/2, 11, 12, 13, 16, 16/1, 20, 20/1, 20/2, 85 take
-- the statement of 30, 31, 13/0 and 13/1, which copies every column of order10), 70 and 91.
-- Order 62 is copied with its owner list by code; transit documents by their unloaders.
insert into sqls (sql_id, sql_str, description)
select 'O70CPY', 'insert into %s (doc_id, contr_d_id, createdate, undo_type, undo_reg_n, undo_date, base_on) select %d, contr_d_id, createdate, undo_type, undo_reg_n, undo_date, base_on from %s where doc_id = %d', 'Копирование поручения 70'
where not exists (select 1 from sqls where sql_id = 'O70CPY');
insert into sqls (sql_id, sql_str, description)
select 'O91CPY', 'insert into %s (doc_id, depo_acc_c, section_co, base_on, deponent_c) select %d, depo_acc_c, section_co, base_on, deponent_c from %s where doc_id = %d', 'Копирование поручения 91'
where not exists (select 1 from sqls where sql_id = 'O91CPY');

-- A descriptor of the body table that has no copy statement of its own gets the table's.
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'O30CPY', 'CPY', 1 from order_descriptors od
where od.body_table = 'order10' and not exists (select 1 from sql_descriptors sd
    where sd.order_desc_id = od.order_desc_id and sd.sql_type = 'CPY');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'O70CPY', 'CPY', 1 from order_descriptors od
where od.body_table = 'order70' and not exists (select 1 from sql_descriptors sd
    where sd.order_desc_id = od.order_desc_id and sd.sql_type = 'CPY');
insert into sql_descriptors (order_desc_id, sql_id, sql_type, num)
select od.order_desc_id, 'O91CPY', 'CPY', 1 from order_descriptors od
where od.body_table = 'order91' and not exists (select 1 from sql_descriptors sd
    where sd.order_desc_id = od.order_desc_id and sd.sql_type = 'CPY');

-- A sending run's claim of a document, told from a clerk's edit of it (020_locks.sql).
insert into lock_types (lock_type, name, attempt_name, block_name)
select 'DOC_SEND', 'Отправка документа', 'отправлять документ', 'идет отправка документа'
where not exists (select 1 from lock_types where lock_type = 'DOC_SEND');
insert into lock_rel (attempt_lock, block_lock)
select 'DOC_EDIT', 'DOC_SEND'
where not exists (select 1 from lock_rel where attempt_lock = 'DOC_EDIT' and block_lock = 'DOC_SEND');
insert into lock_rel (attempt_lock, block_lock)
select 'DOC_SEND', 'DOC_EDIT'
where not exists (select 1 from lock_rel where attempt_lock = 'DOC_SEND' and block_lock = 'DOC_EDIT');
insert into lock_rel (attempt_lock, block_lock)
select 'DOC_SEND', 'DOC_SEND'
where not exists (select 1 from lock_rel where attempt_lock = 'DOC_SEND' and block_lock = 'DOC_SEND');

-- The template a received registry order of owner lists (4RESTR08) is told by
-- (340_tranzit_documents.sql).
insert into xml_templates (xml_template_id, xml_template_name, xml_template_version, xml_version,
                           sql_id, xml_template)
select 34008, 'REGISTER_OF_SHAREHOLDERS', 1, null, null, null
where not exists (select 1 from xml_templates where xml_template_id = 34008);
update order_descriptors set xml_template_id = 34008
where order_desc_id = 34008 and xml_template_id is null;
