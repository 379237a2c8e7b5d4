-- Advisory locks through which the workstations sharing one database keep apart.

-- The kinds of lock and the words of the refusal "Нельзя <attempt_name> пока <block_name>
-- у пользователя ...".
create table lock_types (
    lock_type    varchar(12) not null,
    name         varchar(50),
    attempt_name varchar(50),
    block_name   varchar(50),
    constraint lock_types_key primary key (lock_type)
);

-- A lock of kind attempt_lock is refused while another user or computer holds one of kind
-- block_lock.
create table lock_rel (
    attempt_lock varchar(12) not null,
    block_lock   varchar(12) not null,
    constraint lock_rel_key primary key (attempt_lock, block_lock)
);

-- One row per lock held. Of two competing rows the older wins, the one with the smaller
-- lock_no, which the database hands out in insert order: create_date, the database clock in
-- whole seconds, cannot tell apart rows of the same second. On the server holder_mark is the
-- mark of the program run that holds the lock, the application name of its sessions: the
-- holder is gone when no session carries it. Null on the file database, which has no
-- sessions, and in rows of older programs.
create table locks (
    lock_no     {autoid},
    lock_id     varchar(36) not null unique,
    lock_type   varchar(12) not null,
    user_id     int not null,
    pc_name     varchar(255),
    create_date {datetime} not null,
    param       varchar(255),
    holder_mark varchar(63)
);

-- DICT_EDIT: held while a directory window or the owner-list editor writes directory tables.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('DICT_EDIT', 'Редактирование справочников', 'редактировать справочники',
        'идет редактирование справочников');
-- DICT_UPDATE: held while received directory updates are applied.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('DICT_UPDATE', 'Обновление справочников', 'обновлять справочники',
        'идет обновление справочников');
-- CONNECT: the session lock every logged-in workstation holds until it exits.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('CONNECT', 'Работа с базой данных', 'подключиться к базе данных',
        'открыт сеанс работы с базой данных');
-- TARN_UPDATE: held around the schema update library and while file bodies move between the
-- disk archive and the database.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('TARN_UPDATE', 'Обновление базы данных', 'обновлять базу данных',
        'идет обновление базы данных');
-- RECEIVE_SEND: held by every sending and receiving run, manual or in a background mode.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('RECEIVE_SEND', 'Отправка и получение документов', 'отправлять или получать документы',
        'идет отправка или получение документов');
-- AUTO_IE: held by the automatic export/import window while the mode runs.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('AUTO_IE', 'Автоматический импорт/экспорт', 'запускать автоматический импорт/экспорт',
        'работает автоматический импорт/экспорт');
-- DOC_EDIT: held by the document manager for the document it changes (param: the doc id).
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('DOC_EDIT', 'Изменение документа', 'изменять документ', 'идет изменение документа');
-- DOC_SEND: a sending run's claim of a document it carries (param: the doc id), manual or a
-- background mode's turn, from before it reads the document until its package has left.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('DOC_SEND', 'Отправка документа', 'отправлять документ', 'идет отправка документа');
-- ONLINE: held by the thread of a background exchange mode (online and automatic alike).
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('ONLINE', 'Фоновый режим обмена', 'запускать фоновый режим обмена',
        'работает фоновый режим обмена');
-- PARAM: held while the dialog of the exchange and system parameters is open.
insert into lock_types (lock_type, name, attempt_name, block_name)
values ('PARAM', 'Изменение параметров', 'изменять параметры системы',
        'идет изменение параметров системы');

-- Which kinds exclude which. Locks of the same user on the same computer never block each
-- other, so the session lock or background mode of a workstation never stands in its own way;
-- a send's claim alone is never of the same piece of work as anything else (see DOC_SEND).

-- A directory window is not opened while another workstation applies a directory update,
-- which rewrites the very tables being edited.
insert into lock_rel (attempt_lock, block_lock) values ('DICT_EDIT', 'DICT_UPDATE');
-- Directory updates are applied by one workstation at a time ("another user updates
-- directories" is the refusal the update window expects).
insert into lock_rel (attempt_lock, block_lock) values ('DICT_UPDATE', 'DICT_UPDATE');
-- ...and not while a directory is open for editing elsewhere.
insert into lock_rel (attempt_lock, block_lock) values ('DICT_UPDATE', 'DICT_EDIT');
-- No workstation logs in while another updates the database; CONNECT is not blocked by
-- CONNECT, so any number of workstations stay logged in together.
insert into lock_rel (attempt_lock, block_lock) values ('CONNECT', 'TARN_UPDATE');
-- The database is updated only while no other workstation is logged in.
insert into lock_rel (attempt_lock, block_lock) values ('TARN_UPDATE', 'CONNECT');
-- Two workstations never run the update at the same time (both take it before logging in).
insert into lock_rel (attempt_lock, block_lock) values ('TARN_UPDATE', 'TARN_UPDATE');
-- One sending or receiving run at a time across all workstations.
insert into lock_rel (attempt_lock, block_lock) values ('RECEIVE_SEND', 'RECEIVE_SEND');
-- Manual sending and receiving is for the user mode only: not while another workstation runs
-- the background online mode...
insert into lock_rel (attempt_lock, block_lock) values ('RECEIVE_SEND', 'ONLINE');
-- ...or the automatic export/import.
insert into lock_rel (attempt_lock, block_lock) values ('RECEIVE_SEND', 'AUTO_IE');
-- One workstation runs the automatic export/import ("another user runs the automatic mode").
insert into lock_rel (attempt_lock, block_lock) values ('AUTO_IE', 'AUTO_IE');
-- The automatic mode is not started while another workstation runs the online mode: its own
-- background thread could not take ONLINE anyway.
insert into lock_rel (attempt_lock, block_lock) values ('AUTO_IE', 'ONLINE');
-- One background mode in the installation: ONLINE keeps a second workstation from running a
-- mode (both modes hold ONLINE).
insert into lock_rel (attempt_lock, block_lock) values ('ONLINE', 'ONLINE');
-- A document is changed on one workstation at a time; the doc id in param confines the
-- conflict to the same document.
insert into lock_rel (attempt_lock, block_lock) values ('DOC_EDIT', 'DOC_EDIT');
-- A document a run is sending is changed by nobody, the sending workstation's own windows
-- included, and claimed by one run at a time; a document being changed is not sent.
insert into lock_rel (attempt_lock, block_lock) values ('DOC_EDIT', 'DOC_SEND');
insert into lock_rel (attempt_lock, block_lock) values ('DOC_SEND', 'DOC_EDIT');
insert into lock_rel (attempt_lock, block_lock) values ('DOC_SEND', 'DOC_SEND');
-- The parameters of the installation are edited on one workstation at a time.
insert into lock_rel (attempt_lock, block_lock) values ('PARAM', 'PARAM');
