-- The document list's categories of what arrives besides reports and notices: the
-- depository's letters (information letters, income payment notices, owner-list requests and
-- the notices on owner lists, registrars' reports, registers of orders on money claims), the
-- files of other kinds (received files of unknown kind and the files the user sends), and the
-- REPO deals; each with its archive. Without them such documents were filed but no list showed
-- them. The register of orders on money claims is a type of the importers alone (doc_types
-- follows the program's own type codes), so its name is written here.

insert into doc_categories
    (doc_category_id, parent_category_id, caption, sql_str, image_index, sort_order, doc_type)
values
    (11, null, 'Письма депозитария',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, case d.doc_type when ''PRRSTR'' '
     || 'then ''Реестр поручений по денежным требованиям'' else t.description end as type_name, '
     || 's.description as status_name, (select min(f.file_name) from doc_file df '
     || 'inner join files f on f.file_id = df.file_id where df.doc_id = d.doc_id) as file_name '
     || 'from documents d left join doc_types t on t.doc_type = d.doc_type '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type in (''INFOLET'', ''NPTI'', ''OWNREQ'', ''OWNERNOT'', ''RESTREP'', '
     || '''PRRSTR'') and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 9, null),
    (12, 11, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, case d.doc_type when ''PRRSTR'' '
     || 'then ''Реестр поручений по денежным требованиям'' else t.description end as type_name, '
     || 's.description as status_name, (select min(f.file_name) from doc_file df '
     || 'inner join files f on f.file_id = df.file_id where df.doc_id = d.doc_id) as file_name '
     || 'from documents d left join doc_types t on t.doc_type = d.doc_type '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type in (''INFOLET'', ''NPTI'', ''OWNREQ'', ''OWNERNOT'', ''RESTREP'', '
     || '''PRRSTR'') and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, null),
    (13, null, 'Прочие документы',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, oc.order_name as file_kind, '
     || 's.description as status_name, (select min(f.file_name) from doc_file df '
     || 'inner join files f on f.file_id = df.file_id where df.doc_id = d.doc_id) as file_name '
     || 'from documents d left join document_file dfk on dfk.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = dfk.order_desc_id '
     || 'left join order_codes oc on oc.order_type_id = od.order_type_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''FILES'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 10, null),
    (14, 13, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, oc.order_name as file_kind, '
     || 's.description as status_name, (select min(f.file_name) from doc_file df '
     || 'inner join files f on f.file_id = df.file_id where df.doc_id = d.doc_id) as file_name '
     || 'from documents d left join document_file dfk on dfk.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = dfk.order_desc_id '
     || 'left join order_codes oc on oc.order_type_id = od.order_type_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''FILES'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, null),
    (15, null, 'Сделки РЕПО',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name '
     || 'from documents d left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''CRDDEAL'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 11, null),
    (16, 15, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name '
     || 'from documents d left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''CRDDEAL'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, null);

insert into doc_list_columns (doc_category_id, field_name, column_name, sort_column, orderby)
values
    (11, 'doc_num', 'Номер', 'd.doc_num', 1),
    (11, 'doc_date', 'Дата', 'd.doc_date', 2),
    (11, 'type_name', 'Тип документа', 'type_name', 3),
    (11, 'status_name', 'Состояние', 's.description', 4),
    (11, 'file_name', 'Файл', 'file_name', 5),
    (12, 'doc_num', 'Номер', 'd.doc_num', 1),
    (12, 'doc_date', 'Дата', 'd.doc_date', 2),
    (12, 'type_name', 'Тип документа', 'type_name', 3),
    (12, 'status_name', 'Состояние', 's.description', 4),
    (12, 'file_name', 'Файл', 'file_name', 5),
    (13, 'doc_num', 'Номер', 'd.doc_num', 1),
    (13, 'doc_date', 'Дата', 'd.doc_date', 2),
    (13, 'file_kind', 'Тип файла', 'oc.order_name', 3),
    (13, 'status_name', 'Состояние', 's.description', 4),
    (13, 'file_name', 'Файл', 'file_name', 5),
    (14, 'doc_num', 'Номер', 'd.doc_num', 1),
    (14, 'doc_date', 'Дата', 'd.doc_date', 2),
    (14, 'file_kind', 'Тип файла', 'oc.order_name', 3),
    (14, 'status_name', 'Состояние', 's.description', 4),
    (14, 'file_name', 'Файл', 'file_name', 5),
    (15, 'doc_num', 'Номер', 'd.doc_num', 1),
    (15, 'doc_date', 'Дата', 'd.doc_date', 2),
    (15, 'status_name', 'Состояние', 's.description', 3),
    (16, 'doc_num', 'Номер', 'd.doc_num', 1),
    (16, 'doc_date', 'Дата', 'd.doc_date', 2),
    (16, 'status_name', 'Состояние', 's.description', 3);

insert into doc_filters (doc_category, filter_mnemonic, filter_field) values
    (11, 'Date', null), (11, 'Status', null), (11, 'dread', null),
    (12, 'Date', null), (12, 'Status', null), (12, 'dread', null),
    (13, 'Date', null), (13, 'Status', null), (13, 'dread', null),
    (14, 'Date', null), (14, 'Status', null), (14, 'dread', null),
    (15, 'Date', null), (15, 'Status', null), (15, 'dread', null),
    (16, 'Date', null), (16, 'Status', null), (16, 'dread', null);
