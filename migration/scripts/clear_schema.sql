-- Empties the target schema before the workstation's tables are created again: views first,
-- then tables (with what hangs on them), then free sequences, and the function of earlier
-- server forms. Names come from the server's catalog and are quoted as identifiers.
--###/***objects
do $$
declare r record;
begin
    for r in select c.relname,
                    case c.relkind when 'v' then 'view' when 'm' then 'materialized view'
                                   when 'S' then 'sequence' else 'table' end as kind
             from pg_class c
             where c.relnamespace = current_schema()::regnamespace
               and c.relkind in ('v', 'm', 'r', 'p', 'S')
             order by case c.relkind when 'v' then 0 when 'm' then 1 when 'S' then 3 else 2 end
    loop
        execute format('drop %s if exists %I cascade', r.kind, r.relname);
    end loop;
end $$
--###/***date_only
drop function date_only(timestamp)
