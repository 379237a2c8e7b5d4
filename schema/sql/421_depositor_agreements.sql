-- The agreement a depositor or client is served under (its name from the bases, number and
-- date). The persons' views are made again so that the server's views, which fixed their
-- columns when made, show the new ones too.
alter table persons add column agr_name varchar(255);
alter table persons add column agr_num varchar(30);
alter table persons add column agr_date {datetime};
drop view q_persons;
drop view q_deponents;
drop view q_clients;
drop view q_deposit;
drop view q_registrators;
drop view q_entrustors;
create view q_persons as
select * from persons;
create view q_deponents as
select * from persons where is_deponent = 'Y';
create view q_clients as
select * from persons where is_client = 'Y';
create view q_deposit as
select * from persons
where person_code = 'QVT000000000'
   or person_code = (select c.varvalue from control c
                     where c.systemid = 'SYS' and c.varname = 'OWN_CODE');
create view q_registrators as
select * from persons where is_registrator = 'Y';
create view q_entrustors as
select * from persons where is_entrustor = 'Y';
