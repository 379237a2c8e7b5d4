-- The journal of errors, warnings and notices the workstation produced without a user in front
-- of a dialog (unhandled errors, the exchange's runs). Rows are only ever added. Line breaks of
-- a description are stored as ":&".
create table system_message_types (
    sm_type     varchar(1) not null primary key,
    description varchar(128)
);
insert into system_message_types (sm_type, description) values ('E', 'Ошибка');
insert into system_message_types (sm_type, description) values ('W', 'Предупреждение');
insert into system_message_types (sm_type, description) values ('M', 'Сообщение');

create table system_messages (
    sm_id         {autoid},
    create_date   {datetime} not null,
    sm_type       varchar(1) not null,
    user_id       int not null,
    computer_name varchar(30) not null,
    description   text
);
create index system_messages_by_date on system_messages (create_date);
