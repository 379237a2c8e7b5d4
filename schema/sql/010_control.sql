-- System parameters of the installation, grouped by systemid ('SYS' for the installation).
create table control (
    systemid    varchar(20)  not null,
    varname     varchar(50)  not null,
    varvalue    varchar(255),
    description varchar(255),
    vardata     {blob},
    constraint control_key primary key (systemid, varname)
);

insert into control (systemid, varname, varvalue, description)
values ('SYS', 'SCHEMA_VERSION', '86', 'Версия схемы базы данных');
