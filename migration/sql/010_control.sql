-- The server (PostgreSQL) form of the schema, created by the migration wizard. Each file
-- matches the file of the same name in schema/sql, the file database's form; a test keeps
-- tables, columns, keys and seed rows of the two equal. Keys that the file database numbers
-- itself are identity columns here, dates are timestamp and bodies bytea.

-- System parameters of the installation, grouped by systemid ('SYS' for the installation).
create table control (
    systemid    varchar(20)  not null,
    varname     varchar(50)  not null,
    varvalue    varchar(255),
    description varchar(255),
    vardata     bytea,
    constraint control_key primary key (systemid, varname)
);

insert into control (systemid, varname, varvalue, description)
values ('SYS', 'SCHEMA_VERSION', '86', 'Версия схемы базы данных');
