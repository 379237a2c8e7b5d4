-- A corporate action opens in the order editor on its seven pages (descriptor 204, the newest
-- notice's title first), and the document list shows corporate actions and their notices,
-- each with its archive (a corporate action's type is its corp_action_code, which the type
-- filter reads as c_t_code). An amended owner list keeps the registered code of every client it
-- repeats.

alter table ol_shareholders add column old_shareholder_code varchar(20);

insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('CORPACT', 3, 'N', 'CORPACT', 'Корпоративное действие');
insert into order_descriptors (order_desc_id, order_type_id, isactive, body_table) values
    (204, 'CORPACT', 'Y', 'ol_corp_actions');
insert into order_views (order_desc_id, editor_uid, page_number) values
    (204, 'ol_corpact_title', 1), (204, 'ol_corpact_rest', 2), (204, 'ol_corpact_reqv', 3),
    (204, 'ol_corpact_format', 4), (204, 'ol_corpact_list', 5), (204, 'ol_corpact_docs', 6),
    (204, 'ol_corpact_unreg', 7);

insert into doc_categories
    (doc_category_id, parent_category_id, caption, sql_str, image_index, sort_order, doc_type)
values
    (55, null, 'Корпоративные действия',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'ca.reference, ca.corp_action_code, ca.issuer_nam, ca.fixing_dat, ca.finish_dat '
     || 'from documents d inner join (select doc_id, reference, corp_action_code, '
     || 'corp_action_code as c_t_code, issuer_nam, fixing_dat, finish_dat, event_date '
     || 'from ol_corp_actions) ca on ca.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''CORPACT'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 7, 'CORPACT'),
    (56, 55, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'ca.reference, ca.corp_action_code, ca.issuer_nam, ca.fixing_dat, ca.finish_dat '
     || 'from documents d inner join (select doc_id, reference, corp_action_code, '
     || 'corp_action_code as c_t_code, issuer_nam, fixing_dat, finish_dat, event_date '
     || 'from ol_corp_actions) ca on ca.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''CORPACT'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'CORPACT'),
    (57, null, 'Уведомления о КД',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'a.reference, a.c_t_code, a.issuer_nam, a.fixing_dat, a.finish_dat, a.provision '
     || 'from documents d inner join ol_advice a on a.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''OLADVICE'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 8, 'OLADVICE'),
    (58, 57, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'a.reference, a.c_t_code, a.issuer_nam, a.fixing_dat, a.finish_dat, a.provision '
     || 'from documents d inner join ol_advice a on a.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''OLADVICE'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'OLADVICE');

insert into doc_list_columns (doc_category_id, field_name, column_name, sort_column, orderby)
select c.id, f.field_name, f.column_name, f.sort_column, f.orderby
from (select 55 as id union all select 56) c,
     (select 'doc_num' as field_name, 'Номер' as column_name, 'd.doc_num' as sort_column,
             1 as orderby
      union all select 'status_name', 'Состояние', 's.description', 2
      union all select 'reference', 'Референс КД', 'ca.reference', 3
      union all select 'corp_action_code', 'Тип КД', 'ca.corp_action_code', 4
      union all select 'issuer_nam', 'Эмитент', 'ca.issuer_nam', 5
      union all select 'fixing_dat', 'Дата фиксации', 'ca.fixing_dat', 6
      union all select 'finish_dat', 'Срок предоставления списка', 'ca.finish_dat', 7) f;
insert into doc_list_columns (doc_category_id, field_name, column_name, sort_column, orderby)
select c.id, f.field_name, f.column_name, f.sort_column, f.orderby
from (select 57 as id union all select 58) c,
     (select 'doc_num' as field_name, 'Номер' as column_name, 'd.doc_num' as sort_column,
             1 as orderby
      union all select 'doc_date', 'Дата', 'd.doc_date', 2
      union all select 'reference', 'Референс КД', 'a.reference', 3
      union all select 'c_t_code', 'Тип КД', 'a.c_t_code', 4
      union all select 'issuer_nam', 'Эмитент', 'a.issuer_nam', 5
      union all select 'finish_dat', 'Срок предоставления списка', 'a.finish_dat', 6) f;

insert into doc_filters (doc_category, filter_mnemonic, filter_field) values
    (55, 'Status', null), (55, 'CrpAct', null), (55, 'dread', null),
    (56, 'Status', null), (56, 'CrpAct', null),
    (57, 'Date', null), (57, 'Advice', null), (57, 'dread', null),
    (58, 'Date', null), (58, 'Advice', null);

insert into doc_type2status (doc_type, doc_status) values
    ('CORPACT', 'OLNEW'), ('CORPACT', 'OLPROGRESS'), ('CORPACT', 'OLFINISH'),
    ('CORPACT', 'OLDELAY'), ('CORPACT', 'OLEXPIRE'), ('CORPACT', 'OLNREQUIRED'),
    ('OLADVICE', 'RCVD'), ('OLADVICE', 'PRCSD');
