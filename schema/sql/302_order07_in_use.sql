-- Order 07 offered in the new-document dialog: both page versions are there (version 2 on the
-- active descriptor 23002).
update order_codes set in_use = 'Y' where order_type_id = '07';
