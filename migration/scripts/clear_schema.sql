-- Empties the target schema before the workstation's tables are created again: views first,
-- then tables (with what hangs on them), then free sequences and the functions of earlier
-- server forms. Names come from the server's catalog and are quoted as identifiers.
--###/***views
do $$
declare r record;
begin
    for r in select c.relname from pg_class c
             where c.relnamespace = current_schema()::regnamespace and c.relkind in ('v', 'm')
    loop
        execute format('drop view if exists %I cascade', r.relname);
    end loop;
end $$
--###/***tables
do $$
declare r record;
begin
    for r in select c.relname from pg_class c
             where c.relnamespace = current_schema()::regnamespace and c.relkind in ('r', 'p')
    loop
        execute format('drop table if exists %I cascade', r.relname);
    end loop;
end $$
--###/***sequences
do $$
declare r record;
begin
    for r in select c.relname from pg_class c
             where c.relnamespace = current_schema()::regnamespace and c.relkind = 'S'
    loop
        execute format('drop sequence if exists %I cascade', r.relname);
    end loop;
end $$
--###/***date_only
drop function date_only(timestamp)
