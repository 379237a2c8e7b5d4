-- Permissions of users and groups. A permission is held by a user when s_perm_items grants it
-- to the user (object_id the user's id) or to a group the user belongs to (object_id the
-- group's id negated). The permissions come with the database; relation_kind is written as 1
-- and not read.
create table s_permissions (
    permission_id         varchar(30) not null,
    permission_short_name varchar(60),
    permission_descr      varchar(255),
    constraint s_permissions_key primary key (permission_id)
);

create table s_perm_items (
    object_id     integer not null,
    permission_id varchar(30) not null,
    relation_kind integer default 1 not null,
    constraint s_perm_items_key primary key (object_id, permission_id, relation_kind)
);
create index s_perm_items_permission on s_perm_items (permission_id);

create table s_groups (
    group_id   {autoid},
    group_name varchar(120)
);

create table s_group_members (
    user_id  integer not null,
    group_id integer not null,
    constraint s_group_members_key primary key (user_id, group_id)
);

-- Every permission the program checks, granted to the administrators' group, whose member is
-- the seeded administrator.
insert into s_permissions (permission_id, permission_short_name, permission_descr) values
    ('SETSETTINGS', 'Настройки', 'Изменение настроек программы'),
    ('CHANGEUSERS', 'Пользователи и группы', 'Изменение пользователей и групп'),
    ('SETPERMISSIONS', 'Разрешения', 'Изменение разрешений'),
    ('SHOWLOCKS', 'Блокировки', 'Просмотр блокировок базы данных'),
    ('COMPACT', 'Оптимизация базы', 'Сжатие базы данных и перенос хранимых файлов'),
    ('SENDRECIEVEDOCS', 'Прием и отправка', 'Отправка и прием документов, запросы в депозитарий, автоматический экспорт-импорт, фоновый режим'),
    ('SHOWREST', 'Остатки', 'Просмотр остатков ценных бумаг'),
    ('EDITDIRECTORY', 'Справочники', 'Редактирование справочников'),
    ('AGREMTEXT', 'Тексты соглашений', 'Редактирование текстов генеральных соглашений'),
    ('CREATE', 'Создание', 'Создание и копирование документов'),
    ('IMPORT', 'Загрузка', 'Загрузка документов из файлов'),
    ('DONEEDIT', 'Закончить ввод', 'Завершение ввода документа'),
    ('DONECHECKING', 'Закончить проверку', 'Завершение проверки документа'),
    ('SIGNING', 'Подпись', 'Подписание документов'),
    ('POSTSEND', 'Подтверждения', 'Отметки о доставке, приеме и исполнении документов'),
    ('RETRIEVE', 'Возврат на ввод', 'Возврат документа на ввод'),
    ('DOAGREE', 'Акцепт', 'Акцепт оферты'),
    ('DOEDIT', 'Редактирование', 'Редактирование документов'),
    ('DELETE', 'Удаление', 'Удаление документов'),
    ('UNDELETE', 'Восстановление удаленных', 'Восстановление удаленных документов'),
    ('ARCHIVE', 'Архивирование', 'Перенос документов в архив'),
    ('UNARCHIVE', 'Восстановление из архива', 'Восстановление документов из архива');

insert into s_groups (group_id, group_name) values (1, 'Администраторы');
-- On the server an explicit key leaves the identity behind: the next group gets 2, as on the
-- file database.
--@postgres
select setval(pg_get_serial_sequence('s_groups', 'group_id'), 1);
--@end
insert into s_group_members (user_id, group_id) values (1, 1);
insert into s_perm_items (object_id, permission_id, relation_kind)
select -1, permission_id, 1 from s_permissions;
