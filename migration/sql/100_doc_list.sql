-- The document list: the category tree with each category's list statement, its columns and
-- filter panels; the statuses each document type passes through (the status filter offers
-- them); display names of coded values; the bank's paper form codes (the form-code filter).

-- sql_str: the whole SELECT of the category's documents over documents d, in the SQL both
-- database kinds share. It selects d.doc_id and d.doc_status and ends with its WHERE clause,
-- optionally followed by "order by", which the list replaces by its own; filter conditions
-- beginning with " and" go between the two. doc_type: the type whose statuses the status
-- filter offers (null: every filtered status). image_index: the tree's picture.
create table doc_categories (
    doc_category_id    integer primary key,
    parent_category_id integer,
    caption            varchar(60),
    sql_str            text,
    image_index        integer,
    sort_order         integer,
    doc_type           varchar(8)
);
create index doc_categories_parent on doc_categories (parent_category_id);

-- The grid columns of a category: field_name names a column of its sql_str, column_name is the
-- caption, sort_column what a header click sorts by (a plain or qualified column; empty: the
-- field), orderby the display order.
create table doc_list_columns (
    doc_category_id integer not null,
    field_name      varchar(60) not null,
    column_name     varchar(60),
    sort_column     varchar(50),
    orderby         integer,
    constraint doc_list_columns_key primary key (doc_category_id, field_name)
);

-- The filter panels of a category: filter_mnemonic is one of 'Date', 'OnlyMy', 'Status',
-- 'Order', 'CrpAct', 'Advice', 'fcode', 'dread' (case matters); filter_field, for 'Order', the
-- column of sql_str compared with the chosen operation type.
create table doc_filters (
    doc_category    integer not null,
    filter_mnemonic varchar(6) not null,
    filter_field    varchar(20),
    constraint doc_filters_key primary key (doc_category, filter_mnemonic)
);

-- The statuses a document of the type can have.
create table doc_type2status (
    doc_type   varchar(8) not null,
    doc_status varchar(12) not null,
    constraint doc_type2status_key primary key (doc_type, doc_status)
);

-- Names of coded values by group and field (group 'OL', field 'provision': the disclosure
-- obligation of owner-list notices). in_use 'Y': offered in lookups. Directory content.
create table display_values (
    group_id      varchar(20) not null,
    field_name    varchar(30) not null,
    field_value   varchar(20) not null,
    display_value varchar(255),
    in_use        varchar(1),
    constraint display_values_key primary key (group_id, field_name, field_value)
);

-- The bank's paper form codes per distribution centre, and the form codes of each order type.
-- They arrive with the bank's directory updates.
create table dl_form_code (
    dc          varchar(3) not null,
    code        varchar(5) not null,
    description varchar(68),
    constraint dl_form_code_key primary key (dc, code)
);

create table dl_form_code_order_code (
    dc            varchar(3) not null,
    form_code     varchar(5) not null,
    order_type_id varchar(6) not null,
    constraint dl_form_code_order_code_key primary key (dc, form_code, order_type_id)
);

-- The tree over the document types and keep statuses of the document store: orders in work
-- with their archive, order templates, received reports and notices with their archives,
-- transit documents with their archive, and every deleted document. Captions are the names
-- of the codes where doc_types and doc_keep_status have them.
insert into doc_categories
    (doc_category_id, parent_category_id, caption, sql_str, image_index, sort_order, doc_type)
values
    (1, null, 'Поручения',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'od.order_type_id, o.depo_acc_code, o.section_code, o.depz_with, o.contragent, '
     || 'o.sec_code_count, o.secur_name, o.base, o.detalisation '
     || 'from documents d left join orders o on o.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = o.order_desc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''ORDER'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 1, 'ORDER'),
    (2, 1, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'od.order_type_id, o.depo_acc_code, o.section_code, o.depz_with, o.contragent, '
     || 'o.sec_code_count, o.secur_name, o.base, o.detalisation '
     || 'from documents d left join orders o on o.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = o.order_desc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''ORDER'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'ORDER'),
    (3, null, 'Шаблоны поручений',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, od.order_type_id, '
     || 'o.depo_acc_code, o.section_code, o.contragent, o.secur_name '
     || 'from documents d left join orders o on o.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = o.order_desc_id '
     || 'where d.doc_type = ''PATTERN'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 2, 'PATTERN'),
    (4, null, 'Отчеты',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'r.out_form '
     || 'from documents d left join reports r on r.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''REPORT'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 3, 'REPORT'),
    (5, 4, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'r.out_form '
     || 'from documents d left join reports r on r.doc_id = d.doc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''REPORT'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'REPORT'),
    (6, null, 'Уведомления',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name '
     || 'from documents d left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''UVED'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 4, 'UVED'),
    (7, 6, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name '
     || 'from documents d left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''UVED'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'UVED'),
    (8, null, 'Транзитные документы',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'od.order_type_id, td.originator_code '
     || 'from documents d left join v_current_trzt_docs td on td.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = td.order_desc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''TRANZIT'' and d.keep_status = ''WORK'' order by d.doc_id desc',
     0, 5, 'TRANZIT'),
    (9, 8, 'Архив',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, s.description as status_name, '
     || 'od.order_type_id, td.originator_code '
     || 'from documents d left join v_current_trzt_docs td on td.doc_id = d.doc_id '
     || 'left join order_descriptors od on od.order_desc_id = td.order_desc_id '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.doc_type = ''TRANZIT'' and d.keep_status = ''ARCHIVE'' order by d.doc_id desc',
     0, 1, 'TRANZIT'),
    (10, null, 'Удаленные',
     'select d.doc_id, d.doc_status, d.doc_num, d.doc_date, t.description as type_name, '
     || 's.description as status_name '
     || 'from documents d left join doc_types t on t.doc_type = d.doc_type '
     || 'left join doc_status s on s.doc_status = d.doc_status '
     || 'where d.keep_status = ''DEL'' order by d.doc_id desc',
     0, 6, null);

insert into doc_list_columns (doc_category_id, field_name, column_name, sort_column, orderby)
values
    (1, 'doc_num', 'Номер', 'd.doc_num', 1),
    (1, 'doc_date', 'Дата', 'd.doc_date', 2),
    (1, 'order_type_id', 'Операция', 'od.order_type_id', 3),
    (1, 'status_name', 'Состояние', 's.description', 4),
    (1, 'depo_acc_code', 'Счет депо', 'o.depo_acc_code', 5),
    (1, 'section_code', 'Раздел', 'o.section_code', 6),
    (1, 'depz_with', 'Списание/зачисление', 'o.depz_with', 7),
    (1, 'contragent', 'Контрагент', 'o.contragent', 8),
    (1, 'sec_code_count', 'Ценные бумаги, количество', 'o.sec_code_count', 9),
    (1, 'secur_name', 'Наименование ценных бумаг', 'o.secur_name', 10),
    (1, 'base', 'Основание', 'o.base', 11),
    (1, 'detalisation', 'Детализация', 'o.detalisation', 12),
    (2, 'doc_num', 'Номер', 'd.doc_num', 1),
    (2, 'doc_date', 'Дата', 'd.doc_date', 2),
    (2, 'order_type_id', 'Операция', 'od.order_type_id', 3),
    (2, 'status_name', 'Состояние', 's.description', 4),
    (2, 'depo_acc_code', 'Счет депо', 'o.depo_acc_code', 5),
    (2, 'section_code', 'Раздел', 'o.section_code', 6),
    (2, 'depz_with', 'Списание/зачисление', 'o.depz_with', 7),
    (2, 'contragent', 'Контрагент', 'o.contragent', 8),
    (2, 'sec_code_count', 'Ценные бумаги, количество', 'o.sec_code_count', 9),
    (2, 'secur_name', 'Наименование ценных бумаг', 'o.secur_name', 10),
    (2, 'base', 'Основание', 'o.base', 11),
    (2, 'detalisation', 'Детализация', 'o.detalisation', 12),
    (3, 'doc_num', 'Номер', 'd.doc_num', 1),
    (3, 'doc_date', 'Дата', 'd.doc_date', 2),
    (3, 'order_type_id', 'Операция', 'od.order_type_id', 3),
    (3, 'depo_acc_code', 'Счет депо', 'o.depo_acc_code', 4),
    (3, 'section_code', 'Раздел', 'o.section_code', 5),
    (3, 'contragent', 'Контрагент', 'o.contragent', 6),
    (3, 'secur_name', 'Наименование ценных бумаг', 'o.secur_name', 7),
    (4, 'doc_num', 'Номер', 'd.doc_num', 1),
    (4, 'doc_date', 'Дата', 'd.doc_date', 2),
    (4, 'status_name', 'Состояние', 's.description', 3),
    (4, 'out_form', 'Форма отчета', 'r.out_form', 4),
    (5, 'doc_num', 'Номер', 'd.doc_num', 1),
    (5, 'doc_date', 'Дата', 'd.doc_date', 2),
    (5, 'status_name', 'Состояние', 's.description', 3),
    (5, 'out_form', 'Форма отчета', 'r.out_form', 4),
    (6, 'doc_num', 'Номер', 'd.doc_num', 1),
    (6, 'doc_date', 'Дата', 'd.doc_date', 2),
    (6, 'status_name', 'Состояние', 's.description', 3),
    (7, 'doc_num', 'Номер', 'd.doc_num', 1),
    (7, 'doc_date', 'Дата', 'd.doc_date', 2),
    (7, 'status_name', 'Состояние', 's.description', 3),
    (8, 'doc_num', 'Номер', 'd.doc_num', 1),
    (8, 'doc_date', 'Дата', 'd.doc_date', 2),
    (8, 'order_type_id', 'Тип документа', 'od.order_type_id', 3),
    (8, 'status_name', 'Состояние', 's.description', 4),
    (8, 'originator_code', 'Отправитель', 'td.originator_code', 5),
    (9, 'doc_num', 'Номер', 'd.doc_num', 1),
    (9, 'doc_date', 'Дата', 'd.doc_date', 2),
    (9, 'order_type_id', 'Тип документа', 'od.order_type_id', 3),
    (9, 'status_name', 'Состояние', 's.description', 4),
    (9, 'originator_code', 'Отправитель', 'td.originator_code', 5),
    (10, 'doc_num', 'Номер', 'd.doc_num', 1),
    (10, 'doc_date', 'Дата', 'd.doc_date', 2),
    (10, 'type_name', 'Тип документа', 't.description', 3),
    (10, 'status_name', 'Состояние', 's.description', 4);

-- Only the panels whose columns the category's statement has: the operation type is known to
-- orders and templates; "only mine" rides on the date panel.
insert into doc_filters (doc_category, filter_mnemonic, filter_field) values
    (1, 'Date', null), (1, 'OnlyMy', null), (1, 'Status', null),
    (1, 'Order', 'od.order_type_id'), (1, 'dread', null),
    (2, 'Date', null), (2, 'OnlyMy', null), (2, 'Status', null),
    (2, 'Order', 'od.order_type_id'), (2, 'dread', null),
    (3, 'Date', null), (3, 'OnlyMy', null), (3, 'Order', 'od.order_type_id'),
    (4, 'Date', null), (4, 'Status', null), (4, 'dread', null),
    (5, 'Date', null), (5, 'Status', null), (5, 'dread', null),
    (6, 'Date', null), (6, 'Status', null), (6, 'dread', null),
    (7, 'Date', null), (7, 'Status', null), (7, 'dread', null),
    (8, 'Date', null), (8, 'OnlyMy', null), (8, 'Status', null), (8, 'dread', null),
    (9, 'Date', null), (9, 'OnlyMy', null), (9, 'Status', null), (9, 'dread', null),
    (10, 'Date', null), (10, 'Status', null), (10, 'dread', null);

-- Orders: the outgoing road (input, check, signing, sending, the depository's answers) and
-- cancellation. Reports and notices: received and processed. Transit documents: the steps made
-- here, the transit answers, and the agreements received and agreed.
insert into doc_type2status (doc_type, doc_status) values
    ('ORDER', 'EDIT'), ('ORDER', 'CHECK'), ('ORDER', 'SIGN'), ('ORDER', 'LSEND'),
    ('ORDER', 'SEND'), ('ORDER', 'WCONF'), ('ORDER', 'DELIVEREDQVT'), ('ORDER', 'DELIVER'),
    ('ORDER', 'ACCEPT'), ('ORDER', 'NACCEPT'), ('ORDER', 'EXECUTE'), ('ORDER', 'NEXECUTE'),
    ('ORDER', 'CANCELED'),
    ('REPORT', 'RCVD'), ('REPORT', 'PRCSD'),
    ('UVED', 'RCVD'), ('UVED', 'PRCSD'),
    ('TRANZIT', 'EDIT'), ('TRANZIT', 'CHECK'), ('TRANZIT', 'SIGN'), ('TRANZIT', 'SEND'),
    ('TRANZIT', 'TWCONF'), ('TRANZIT', 'TNACCEPT'), ('TRANZIT', 'TACCEPT'),
    ('TRANZIT', 'TINPROGRESS'), ('TRANZIT', 'TFINISHED'), ('TRANZIT', 'RECEIVED'),
    ('TRANZIT', 'RECEIVEDERR'), ('TRANZIT', 'AGREED');
