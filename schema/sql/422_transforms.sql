-- A stored transform's file name (shown and given back when it is saved to a file) and whether
-- the program brought it (is_system 'Y': shown only); the transforms the users add are 'N'.
alter table transforms add column is_system varchar(1);
alter table transforms add column file_name varchar(255);
-- New transforms draw their ids from the counter, above every stored one (the program's own
-- included), so that two workstations never take the same.
insert into s_counters (counter_id, counter_value, system)
select 'transform_id', coalesce(max(transform_id), 0), 'Y' from transforms;
