-- The document store: one row per document, its change log and information journal, and the
-- code tables of document types, statuses and keep statuses.

-- doc_type, doc_status and keep_status hold the codes of the three code tables below.
-- doc_read: 'Y' once the user has seen the document.
create table documents (
    doc_id      {autoid},
    doc_date    {datetime},
    doc_type    varchar(8),
    doc_status  varchar(12),
    keep_status varchar(12),
    doc_num     varchar(25),
    doc_read    varchar(1) default 'N'
);
create index documents_status on documents (doc_status, keep_status);

-- What happened to a document, by whom and when (the database's clock). event_id is one of
-- 'CREATEDOC', 'CHANGESTATUS', 'CHNGKEEPSTAT', 'CHANGE', 'SIGN', 'AGREED'; a status change
-- keeps the old code in p1 and the new in p2.
create table s_change_log (
    log_id     {autoid},
    doc_id     integer,
    event_id   varchar(12),
    event_time {datetime},
    user_id    integer,
    p1         varchar(50),
    p2         varchar(50),
    p3         varchar(50),
    p4         varchar(50),
    p5         varchar(255)
);
create index s_change_log_doc on s_change_log (doc_id);

-- Information lines of a document (the importers' 'REP' and 'COE'); last_info 'Y' marks the
-- newest line of each document.
create table docs_info (
    doc_info_id {autoid},
    doc_id      integer,
    info_type   varchar(12),
    info_date   {datetime},
    info_text   varchar(255),
    last_info   varchar(1)
);
create index docs_info_doc on docs_info (doc_id);

-- Documents that belong together (an order and the documents made from it).
create table doc_doc (
    doc1_id integer not null,
    doc2_id integer not null
);
create index doc_doc_doc1 on doc_doc (doc1_id);
create index doc_doc_doc2 on doc_doc (doc2_id);

-- Categories of order types ('DRV', 'RPO', 'RDC' for documents addressed to registrars, 'RZQ'
-- for the RZQ bank's documents). The rows come with the installation's dictionaries.
create table doc_type_categories (
    doc_tc_id     varchar(3) not null,
    order_type_id varchar(8) not null,
    constraint doc_type_categories_key primary key (doc_tc_id, order_type_id)
);

-- The names of the codes. filtered = 1: offered in the document list's filters, which find a
-- code back by its description, so those descriptions differ.
create table doc_types (
    doc_type    varchar(8) not null,
    description varchar(50),
    filtered    integer,
    constraint doc_types_key primary key (doc_type)
);

create table doc_status (
    doc_status  varchar(12) not null,
    description varchar(50),
    filtered    integer,
    constraint doc_status_key primary key (doc_status)
);

create table doc_keep_status (
    keep_status varchar(12) not null,
    description varchar(50),
    constraint doc_keep_status_key primary key (keep_status)
);

insert into doc_types (doc_type, description, filtered) values
    ('UNKNOWN', 'Неизвестный', 0),
    ('ORDER', 'Поручение', 1),
    ('REPORT', 'Отчет', 1),
    ('PATTERN', 'Шаблон поручения', 1),
    ('IMPORT', 'Импортированный документ', 1),
    ('TRANZIT', 'Транзитный документ', 1),
    ('INFOLET', 'Информационное письмо', 1),
    ('OWNREQ', 'Запрос списка владельцев', 1),
    ('UVED', 'Уведомление', 1),
    ('NPTI', 'Документ НПТИ', 1),
    ('OWNERNOT', 'Уведомление владельцам', 1),
    ('OLADVICE', 'Уведомление о корпоративном действии', 1),
    ('CORPACT', 'Корпоративное действие', 1),
    ('RESTREP', 'Отчет реестродержателя', 1),
    ('FILES', 'Прочий документ', 1),
    ('CRDDEAL', 'Кредитная сделка', 1);

insert into doc_status (doc_status, description, filtered) values
    ('UNKNOWN', 'Неизвестный', 0),
    ('EDIT', 'Ввод', 1),
    ('CHECK', 'Проверка', 1),
    ('SIGN', 'Подпись', 1),
    ('LSEND', 'Подготовлен к отправке', 1),
    ('SEND', 'К отправке', 1),
    ('WCONF', 'Ожидает подтверждения', 1),
    ('DELIVER', 'Доставлен', 1),
    ('ACCEPT', 'Принят к исполнению', 1),
    ('NACCEPT', 'Не принят к исполнению', 1),
    ('EXECUTE', 'Исполнен', 1),
    ('NEXECUTE', 'Не исполнен', 1),
    ('RCVD', 'Не обработан', 1),
    ('PRCSD', 'Обработан', 1),
    ('RECEIVED', 'Получен', 1),
    ('AGREED', 'Согласован', 1),
    ('IMPORT', 'Импортирован', 1),
    ('TWCONF', 'Транзит: ожидает подтверждения', 1),
    ('TNACCEPT', 'Транзит: не принят', 1),
    ('TACCEPT', 'Транзит: принят', 1),
    ('TINPROGRESS', 'Транзит: исполняется', 1),
    ('TFINISHED', 'Транзит: исполнен', 1),
    ('DELIVERERR', 'Ошибка доставки', 1),
    ('RECEIVEDERR', 'Получен с ошибкой', 1),
    ('EXPORT', 'Выгружен', 1),
    ('OLNEW', 'Список: новый', 1),
    ('OLPROGRESS', 'Список: составляется', 1),
    ('OLFINISH', 'Список: составлен', 1),
    ('OLDELAY', 'Список: отложен', 1),
    ('OLEXPIRE', 'Список: срок истек', 1),
    ('OLNREQUIRED', 'Список: не требуется', 1),
    ('CANCELED', 'Отменен', 1),
    ('DELIVEREDQVT', 'Доставлен в депозитарий', 1),
    ('SENT', 'Отправлен', 1);

insert into doc_keep_status (keep_status, description) values
    ('UNKNOWN', 'Неизвестный'),
    ('ARCHIVE', 'Архив'),
    ('WORK', 'В работе'),
    ('DEL', 'Удален');
